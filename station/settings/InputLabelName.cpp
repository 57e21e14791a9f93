/*
 * Asks for one line of text in a small modal form and leaves it in the public member m_labelName.
 * The confirm button runs OnOK, which copies the text and then ends the dialog; closing it another
 * way skips the copy, so a new dialog leaves the member empty.
 */
#include "InputLabelName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InputLabelName::InputLabelName(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("InputLabelName"));
    resize(233, 119);
    // Set on the dialog, the sheet also reaches the label, the line edit and the button inside it.
    setStyleSheet(QStringLiteral(
        "QDialog{background:rgba(49,54,66,1);color:white;}"
        "QLabel{font-size:14px;color:white;background:transparent;min-height:30px;max-height:30px;}"
        "QLineEdit{background:rgba(62,73,85,1);border-radius:4px;font-size:14px;color:white;min-height:30px;max-height:30px;}"
        "QPushButton{background:#3B4553;border-radius:4px;font-size:14px;font-weight:300;color:#FFFFFF;"
        "min-width:60px;min-height:30px;}"));

    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(6);
    column->setContentsMargins(9, 9, 9, 9);
    auto *input = new QHBoxLayout();
    input->setObjectName(QStringLiteral("horizontalLayout"));
    input->setSpacing(6);
    input->setContentsMargins(0, 0, 0, -1);
    auto *label = new QLabel(tr("输入字段名"), this);
    label->setObjectName(QStringLiteral("m_label_input_label_name"));
    input->addWidget(label);
    m_lineEditLabelName = new QLineEdit(this);
    m_lineEditLabelName->setObjectName(QStringLiteral("m_lineEditLabelName"));
    m_lineEditLabelName->setMinimumHeight(30);
    input->addWidget(m_lineEditLabelName);
    column->addLayout(input);
    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setSpacing(6);
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("m_pushButtonOK"));
    ok->setMinimumSize(80, 30);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &InputLabelName::OnOK);
}

InputLabelName::~InputLabelName() = default;

void InputLabelName::OnOK()
{
    // Taken as typed: nothing is trimmed and an empty name is accepted, so the caller has to check
    // it.
    m_labelName = m_lineEditLabelName->text();
    // 1 is QDialog::Accepted, so exec() returns the usual accepted code.
    done(1);
}
