#pragma once
// The about box: product logo and name, version text and the new-version notice.

#include "velmor_login_export.h"

#include <QDialog>

namespace Ui {
class AboutClass;
}

class VELMOR_LOGIN_EXPORT AboutClass : public QDialog
{
    Q_OBJECT
public:
    explicit AboutClass(QWidget *parent = nullptr);
    ~AboutClass() override;

private:
    Ui::AboutClass *ui;
};
