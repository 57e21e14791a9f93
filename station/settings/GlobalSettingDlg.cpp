/*
 * Switches between four settings pages and has the page on show store itself. A page is created
 * when its button is clicked and the previous one is deleted, so at most one page is alive and
 * connected to sig_saveCfg. Save and failure travel by signals found by name at run time: the
 * dialog emits sig_saveCfg, the page may answer with sig_saveFailed, and m_saveFailed carries that
 * answer back to on_btnSave_clicked.
 */
#include "GlobalSettingDlg.h"

#include "GlobalCfgDlg.h"
#include "PackSettingWidget.h"
#include "SoftSettingDlg.h"
#include "SortSettingDlg.h"
#include "ToastTipWidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

GlobalSettingDlg::GlobalSettingDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("GlobalSettingDlg"));
    setWindowTitle(tr("设置"));
    resize(1140, 720);
    setStyleSheet(QStringLiteral("QPushButton[PageSwitch=\"true\"]{color:#178FFF;font-weight:bold;"
                                 "border-bottom:2px solid #178FFF;}"));
    auto *column = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout();
    // QT_TR_NOOP only marks the texts for translation; the lookup is done by tr() in the loop.
    const char *names[4] = {QT_TR_NOOP("包装设置"), QT_TR_NOOP("分拣设置"), QT_TR_NOOP("常规设置"), QT_TR_NOOP("软件设置")};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QPushButton(tr(names[i]), this);
        button->setObjectName(QStringLiteral("btnPage%1").arg(i));
        button->setProperty("PageSwitch", false);
        connect(button, &QPushButton::clicked, this, [this, i] { slot_cfgBtnChanged(i); });
        m_pageButtons << button;
        buttons->addWidget(button);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentWidget"));
    column->addWidget(m_content, 1);
    auto *bottom = new QHBoxLayout();
    bottom->addStretch();
    auto *save = new QPushButton(tr("保存"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(save);
    bottom->addWidget(close);
    column->addLayout(bottom);
    // By name, as the form's slots are named; on_btnDiversionNew_clicked has no button here.
    connect(save, &QPushButton::clicked, this, &GlobalSettingDlg::on_btnSave_clicked);
    connect(close, &QPushButton::clicked, this, &GlobalSettingDlg::on_btnClose_clicked);
    // Opens the first page. It has to come last, because the slot needs both the buttons and
    // m_content.
    slot_cfgBtnChanged(0);
}

GlobalSettingDlg::~GlobalSettingDlg() = default;

void GlobalSettingDlg::slot_cfgBtnChanged(int index)
{
    for (int i = 0; i < m_pageButtons.size(); ++i) {
        QPushButton *button = m_pageButtons.at(i);
        button->setProperty("PageSwitch", i == index);
        // Qt does not re-evaluate a property selector when the property changes, so the style is
        // taken off and put on again to move the highlight.
        button->style()->unpolish(button);
        button->style()->polish(button);
        if (i != index)
            continue;
        // The page is built anew even when its own button is clicked again; the GlobalCfgDlg page,
        // for one, then starts from CommonConfig and drops changes that were not saved.
        QWidget *page = nullptr;
        switch (index) {
        case 0: page = new PackSettingWidget(); break;
        case 1: page = new SortSettingDlg(); break;
        case 2: page = new GlobalCfgDlg(); break;
        case 3: page = new SoftSettingDlg(); break;
        default: page = new QWidget(); break;
        }
        // Pages that store something have slot_saveCfg; their failures keep the toast away.
        if (page->metaObject()->indexOfSlot("slot_saveCfg()") >= 0)
            connect(this, SIGNAL(sig_saveCfg()), page, SLOT(slot_saveCfg()));
        if (page->metaObject()->indexOfSignal("sig_saveFailed()") >= 0)
            connect(page, SIGNAL(sig_saveFailed()), this, SLOT(markSaveFailed()));
        // The page taken out goes with its layout; only the one shown is asked to save.
        delete m_content->layout();
        // Deleting a layout does not delete its widgets, so the old page goes separately, and its
        // connections with it. On the first call both pointers are null and the deletes do
        // nothing. The old layout must be gone before the next one is made, as a widget accepts
        // only one.
        delete m_page;
        auto *layout = new QHBoxLayout(m_content);
        layout->setContentsMargins(0, 0, 0, 0);
        // The page was created without a parent; adding it to the layout makes m_content its
        // owner.
        layout->addWidget(page);
        m_page = page;
    }
}

void GlobalSettingDlg::markSaveFailed()
{
    m_saveFailed = true;
}

void GlobalSettingDlg::on_btnSave_clicked()
{
    // Cleared before the emit, since a failure from an earlier Save would otherwise suppress the
    // toast. The page's slot runs inside the emit, so the flag is final when it is tested.
    m_saveFailed = false;
    emit sig_saveCfg();
    if (!m_saveFailed)
        showToast(this, QStringLiteral("成功"), QStringLiteral("保存成功！"));
}

void GlobalSettingDlg::on_btnClose_clicked()
{
    close();
}

void GlobalSettingDlg::on_btnDiversionNew_clicked() {}
