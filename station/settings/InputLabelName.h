#pragma once

#include <QDialog>

class QLineEdit;

// Asks for a new field name; the caller reads m_labelName after exec() (empty unless "确定").
class InputLabelName : public QDialog
{
    Q_OBJECT
public:
    explicit InputLabelName(QWidget *parent = nullptr);
    ~InputLabelName() override;

    QString m_labelName;

public slots:
    void OnOK();

private:
    QLineEdit *m_lineEditLabelName = nullptr;
};
