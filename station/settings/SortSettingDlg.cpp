/*
 * Builds the form of the sort page: a voice switch, a choice of one sort condition and a row of
 * filter check boxes, each under its heading in one grid column. All of it happens in the
 * constructor, which also sets the starting checks. Nothing is connected, so a click changes just
 * the state of the widgets.
 */
#include "SortSettingDlg.h"

#include "SettingsForm_p.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpacerItem>

using settingsform::controlRow;
using settingsform::named;

SortSettingDlg::SortSettingDlg(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SortSettingDlg"));
    setWindowTitle(QStringLiteral("SortSettingDlg"));
    resize(831, 524);
    auto *outer = new QGridLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 3, 11, 11);
    auto *widget = named(new QWidget(this), "widget");
    outer->addWidget(widget, 0, 0);
    auto *grid = new QGridLayout(widget);
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);

    grid->addWidget(named(new QLabel(tr("声音设置"), widget), "label_voice"), 0, 0);
    auto *voice = controlRow();
    auto *sortVoice = named(new QRadioButton(tr("启用分拣语音"), widget), "chBox_startMp3");
    sortVoice->setChecked(true);
    voice->addWidget(sortVoice);
    voice->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(voice, 1, 0);

    grid->addWidget(named(new QLabel(tr("分拣条件"), widget), "lbl_sortCmd"), 2, 0);
    auto *condition = controlRow();
    // Radio buttons with one parent exclude each other unless a group separates them. Without this
    // group, checking byOrder below would clear the voice button, which is also a child of widget.
    m_sortGroup = new QButtonGroup(this);
    m_sortGroup->setObjectName(QStringLiteral("sortBtnGroup"));
    auto *byOrder = named(new QRadioButton(tr("按订单分拣"), widget), "sortCmdOrder");
    auto *byRoom = named(new QRadioButton(tr("按房间分拣"), widget), "sortCmdRoom");
    auto *byCabinet = named(new QRadioButton(tr("按柜体分拣"), widget), "sortCmdCab");
    for (QRadioButton *b : {byOrder, byRoom, byCabinet}) {
        m_sortGroup->addButton(b);
        condition->addWidget(b);
    }
    // An exclusive group starts with nothing checked, so one condition is chosen here.
    byOrder->setChecked(true);
    condition->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(condition, 3, 0);

    grid->addWidget(named(new QLabel(tr("分拣过滤"), widget), "lbl_filter"), 4, 0);
    auto *filters = controlRow();
    filters->addWidget(named(new QCheckBox(tr("外购板件参与分拣"), widget), "chBox_outSort"));
    auto *nested = named(new QCheckBox(tr("识别嵌套子板件"), widget), "chBox_nestedBoard");
    nested->setChecked(true);
    filters->addWidget(nested);
    filters->addWidget(named(new QCheckBox(tr("外层板件参与分拣"), widget), "chBox_outBypass"));
    filters->addWidget(named(new QCheckBox(tr("子板件外购属性跟随父层"), widget), "chBox_outWithParent"));
    filters->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(filters, 5, 0);
    // Takes up the spare height, so the rows above stay together at the top.
    grid->addItem(new QSpacerItem(20, 263, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
}

// The widgets and the button group are children of the page and are deleted with it.
SortSettingDlg::~SortSettingDlg() = default;
