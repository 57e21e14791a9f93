/*
 * Builds one labelled spin box per pack type and, on confirmation, hands the names and chosen
 * counts back through a signal. The spin boxes themselves carry the type names, so the dialog
 * keeps no separate list of them. Cancelling emits no counts.
 */
#include "diyPkgCntSetDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Set while a confirmation's slot runs: its message boxes spin nested event loops in which
// a second click must not confirm again.
bool g_confirming = false;

} // namespace

diyPkgCntSetDlg::diyPkgCntSetDlg(QWidget *parent, QMap<QString, int> counts) : QDialog(parent)
{
    setObjectName(QStringLiteral("diyPkgCntSetDlg"));
    setModal(true);
    resize(400, 300);
    setWindowTitle(tr("打印设置"));

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_packs = new QWidget(this);
    m_packs->setObjectName(QStringLiteral("widget_pack"));
    grid->addWidget(m_packs, 0, 0);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(15);
    m_submit = new QPushButton(tr("确定"), this);
    m_submit->setObjectName(QStringLiteral("btnSubmit"));
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(m_submit);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 0);

    auto *rows = new QGridLayout;
    rows->setSpacing(10);
    int row = 0;
    // QMap iterates by key, so the rows stand sorted by type name and not in the order of
    // insertion.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it, ++row) {
        auto *label = new QLabel(QStringLiteral("【") + it.key() + tr("】 数量:"), m_packs);
        label->setAlignment(Qt::AlignCenter);
        auto *spin = new QSpinBox(m_packs);
        // The object name is where confirm() later reads the type name from; changing it would
        // change what the signal reports.
        spin->setObjectName(it.key());
        spin->setSingleStep(1);
        // The range has to be set before the value: a count of 0 then shows as 1, and 120 as 99.
        spin->setRange(1, 99);
        spin->setValue(it.value()); // clamped to the range
        spin->setAlignment(Qt::AlignCenter);
        rows->addWidget(label, row, 0);
        rows->addWidget(spin, row, 1);
    }
    m_packs->setLayout(rows);

    connect(m_submit, &QPushButton::clicked, this, &diyPkgCntSetDlg::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void diyPkgCntSetDlg::confirm()
{
    if (g_confirming)
        return;
    g_confirming = true;
    QStringList names;
    QStringList values;
    QLayout *rows = m_packs->layout();
    for (int i = 0; i < rows->count(); ++i) {
        // The layout holds labels and spin boxes in turn; the cast gives null for a label, which
        // skips it. Both lists grow together, so their positions match.
        if (auto *spin = qobject_cast<QSpinBox *>(rows->itemAt(i)->widget())) {
            names.append(spin->objectName());
            values.append(QString::number(spin->value()));
        }
    }
    // Directly connected slots run to their end here, before the dialog accepts. The flag stays
    // set until after accept(), so a click arriving meanwhile returns at the top.
    emit sig_diyPkgSet(names, values);
    accept();
    g_confirming = false;
}
