/*
 * Shows the offered storage locations as radio buttons and keeps the text of the one that is on.
 * The constructor builds the frame, reads the locations and then creates the buttons, an order
 * that buildButtons depends on. Each switch goes through Radio_clicked into m_location, which
 * chosenLocation returns. The two dialog buttons only set the dialog result and do not touch
 * m_location.
 */
#include "SelectArea.h"

#include "StorageLocations.h"

#include "CommonConfig.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

constexpr int buttonsPerRow = 6;

} // namespace

// The location changes as soon as a button is switched on, not on confirmation, so a caller has to
// check the dialog result before using chosenLocation. After a cancel it can differ from the value
// passed in.
SelectArea::SelectArea(QWidget *parent, const QString &currentLocation)
    : MyDialog(parent),
      m_location(currentLocation)
{
    setObjectName(QStringLiteral("SelectArea"));
    resize(837, 373);
    setWindowTitle(tr("请选择仓位"));

    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameBg"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    grid->addWidget(frame, 0, 0);

    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setSpacing(6);
    frameLayout->setContentsMargins(11, 11, 11, 11);
    auto *titleLayout = new QHBoxLayout();
    titleLayout->setObjectName(QStringLiteral("m_titleLayout"));
    titleLayout->setSpacing(6);
    // The stretch factors 1, 9 and 2 share out the spare height among title, location box and
    // button row, so the box gets nine parts of twelve.
    frameLayout->addLayout(titleLayout, 1);

    m_areaBox = new QGroupBox(frame);
    m_areaBox->setObjectName(QStringLiteral("gBox_area"));
    frameLayout->addWidget(m_areaBox, 9);

    auto *buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(6);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *cancel = new QPushButton(tr("取消"), frame);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setMinimumSize(80, 24);
    buttonRow->addWidget(cancel);
    auto *submit = new QPushButton(tr("确定"), frame);
    submit->setObjectName(QStringLiteral("btnSubmit"));
    submit->setMinimumSize(80, 24);
    buttonRow->addWidget(submit);
    frameLayout->addLayout(buttonRow, 2);

    initTitleBar(titleLayout, frame, false);
    setDefaultButton(submit);

    readLocations();
    buildButtons();

    connect(submit, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

SelectArea::~SelectArea() = default;

// Switching from one location to another emits toggled twice, once for each button. Only the one
// going on is taken, and sender() is null when the slot is called directly, which leaves the
// location unchanged.
void SelectArea::Radio_clicked(bool status)
{
    if (!status)
        return;
    if (auto *button = qobject_cast<QRadioButton *>(sender()))
        m_location = button->text();
}

// Both members come from the same read, so the area order and the locations by area belong
// together.
void SelectArea::readLocations()
{
    const OfferedLocations offered = readOfferedLocations(CommonConfig::instance()->getUserCfgPath());
    m_areas = offered.areas;
    m_areaLocations = offered.byArea;
}

void SelectArea::buildButtons()
{
    // Created without a parent because setWidget hands it to the scroll area. Its layout is
    // installed before that call, and widgetResizable lets it grow as rows are added below.
    auto *host = new QWidget();
    auto *rows = new QVBoxLayout(host);
    rows->setSpacing(10);

    auto *scroll = new QScrollArea(m_areaBox);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(host);
    auto *boxLayout = new QVBoxLayout(m_areaBox);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->addWidget(scroll);

    // Goes through the list and not the map, since a QMap iterates in key order and would lose the
    // configured order. Areas without an entry in the map are skipped.
    for (const QString &area : qAsConst(m_areas)) {
        const auto found = m_areaLocations.constFind(area);
        if (found == m_areaLocations.constEnd())
            continue;
        QHBoxLayout *row = nullptr;
        int inRow = 0;
        for (const QString &name : found.value()) {
            // Starts a row for the first name and after each sixth one. Eight names give a row of
            // six and a row of two, and the stretch added after the loop keeps those two at the
            // left.
            if (!row || inRow == buttonsPerRow) {
                row = new QHBoxLayout();
                row->setSpacing(10);
                row->setContentsMargins(5, 5, 5, 5);
                rows->addLayout(row);
                inRow = 0;
            }
            // One parent for all buttons: at most one location is on, across the areas.
            auto *button = new QRadioButton(name, host);
            button->setMinimumWidth(120);
            // Set before the connect, so the preselection does not call Radio_clicked. If no name
            // matches, no button is on and m_location keeps the value passed in.
            button->setChecked(name == m_location);
            connect(button, &QRadioButton::toggled, this, &SelectArea::Radio_clicked);
            row->addWidget(button);
            ++inRow;
        }
        if (inRow < buttonsPerRow)
            row->addStretch();
    }
    rows->addStretch();
}
