#pragma once

#include "MyDialog.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// Composes the name of new storage locations from a shelf letter, a two-digit number and a
// serial ("A区01-001"), and how many consecutive locations to add. The opener fills
// `existingNames` before exec() and reads `configName` and `storeCount` after acceptance.
class AddConfigName : public MyDialog
{
    Q_OBJECT
public:
    AddConfigName(QWidget *parent, QString name);
    ~AddConfigName() override;

    QStringList existingNames;
    QString configName;
    int storeCount = 1;

signals:
    void NotifyNameIsChange(QString name);

public slots:
    void combo_X_IndexChanged(int);
    void combo_X_IndexChanged(QString);

private:
    void setupForm();
    void composeName();
    void confirm();

    QFrame *frameBg = nullptr;
    QHBoxLayout *m_titleLayout = nullptr;
    QLabel *label_4 = nullptr;
    QComboBox *combo_storeCount = nullptr;
    QGroupBox *groubox_storage = nullptr;
    QComboBox *combo_first = nullptr;
    QComboBox *combo_second = nullptr;
    QLineEdit *lineEdit_third = nullptr;
    QLineEdit *lineEdit_ConfigName = nullptr;
    QPushButton *btnSubmit = nullptr;
    QPushButton *btnCancel = nullptr;
};
