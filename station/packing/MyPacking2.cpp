// The packing page: form, scan entry, order loading and change of order.
#include "MyPacking2.h"
#include "SlicedLoad.h"

#include "CommonConfig.h"
#include "DiyWaitPackTable.h"
#include "KeltraServiceManager.h"
#include "NetworkDataProxy.h"
#include "OrderImport.h"
#include "PackingLog.h"
#include "PageUtil.h"
#include "QtPanel2DDrawWidget.h"
#include "CancelableProgress.h"
#include "RowButtonDelegate.h"
#include "RowTableWidget.h"
#include "ScanEntryFocus.h"
#include "ToastTipWidget.h"
#include "UICommonFunction.h"
#include "VelmorMessageBox.h"
#include "VoicePlayer.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *addLabel(QBoxLayout *layout, QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    layout->addWidget(label);
    return label;
}

QPushButton *newButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QTableWidget *newTable(QWidget *parent, const char *name)
{
    auto *table = new RowTableWidget(parent);
    table->setObjectName(QLatin1String(name));
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No column is sorted until the operator clicks a header.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    return table;
}

// A caption over a value, in a row of the detail block.
QLabel *addDetail(QGridLayout *grid, QWidget *parent, int row, const char *captionName, const QString &caption,
                  const char *valueName)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(captionName));
    auto *value = new QLabel(parent);
    value->setObjectName(QLatin1String(valueName));
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

const QStringList knownWaitFields{"操作", "条码", "部件名称", "颜色", "规格", "板厚", "类型", "柜体名称", "房间名称", "数量"};

} // namespace

// The order matters: the tables need the configured columns, wire() needs the delegate that
// setupTables() creates, and m_formReady is set last. If the column file cannot be read, the
// constructor stops early: wire() connects nothing, and m_formReady stays false, so
// slotEdit_clicked() returns at once.
MyPacking2::MyPacking2(QWidget *parent) : BaseWidget(parent)
{
    setupForm();
    setComboBoxesListView(this);
    btn_comPacakage->setDefault(true);
    btn_printLable->setEnabled(false);
    btn_printDetail->setEnabled(false);

    QStringList columns;
    // The number of columns is checked here. Later code relies on fixed positions in the wait
    // table: column 0 holds the row button, column 1 the bar code and column 2 the part name.
    if (!readDiyWaitPackColumns(columns) || columns.size() < 4) {
        showMessageBox(this, tr("错误"), tr("加载自定义包装表格配置文件diyWaitPackTableCfg.xml异常！"));
        return;
    }
    setupTables(columns);
    m_systemType = CommonConfig::instance()->getSystemConfig();
    m_conditionNames = QStringList{tr("订单"), tr("房间"), tr("柜体"), tr("组合柜")};
    wire();
    m_dataInterface = QSharedPointer<NetworkDataProxy>::create();
    CommonConfig::instance()->setNetPackageFlag(true);
    // Adding the first entry to the empty box moves its index from -1 to 0, so
    // combo_Type_IndexChanged() already runs here, after m_dataInterface exists and while
    // m_formReady is still false.
    combo_Type->addItems({tr("全部"), tr("板件"), tr("五金")});
    m_formReady = true;
}

// tableWidget_temp exists even after the constructor's early return, since setupForm() runs before
// the column file is read. Both disconnects therefore also work for a page that was never
// finished.
MyPacking2::~MyPacking2()
{
    // The children go after this body; the focus they give up must not reach the page.
    disconnect(qApp, nullptr, this, nullptr);
    // The tables empty themselves as they go, after this page's members are gone.
    disconnect(tableWidget_temp->model(), nullptr, this, nullptr);
}

bool MyPacking2::readDiyWaitPackColumns(QStringList &columns)
{
    return ::readDiyWaitPackColumns(columns, this);
}

// Creates widgets and layouts; columns, delegates and most connections come later in setupTables()
// and wire(). connectSlotsByName() at the end finds its senders by object name, so a widget
// created or named after that call would be passed over.
void MyPacking2::setupForm()
{
    setObjectName(QStringLiteral("MyPacking2"));
    setWindowTitle(QStringLiteral("MyPacking2"));
    resize(1044, 780);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    topTitleWidget = new QFrame(this);
    topTitleWidget->setObjectName(QStringLiteral("topTitleWidget"));
    topTitleWidget->setMaximumHeight(72);
    auto *top = new QHBoxLayout(topTitleWidget);
    lbl_entry = addLabel(top, topTitleWidget, "lbl_entry", tr("扫描入口"));
    scanEnter = new QLineEdit(topTitleWidget);
    scanEnter->setObjectName(QStringLiteral("scanEnter"));
    scanEnter->setFixedWidth(250);
    top->addWidget(scanEnter);
    btn_ImportXml = newButton(topTitleWidget, "btn_ImportXml", tr("本地导入"));
    btn_localEditPackage = newButton(topTitleWidget, "btn_localEditPackage", tr("继续本地打包"));
    btn_localEditPackage->setToolTip(tr("仅本地导入可用"));
    btn_changeOrder = newButton(topTitleWidget, "btn_changeOrder", tr("切换订单"));
    top->addWidget(btn_ImportXml);
    top->addWidget(btn_localEditPackage);
    top->addWidget(btn_changeOrder);
    lbl_boardType = addLabel(top, topTitleWidget, "lbl_boardType", tr("板件类型"));
    combo_Type = new QComboBox(topTitleWidget);
    combo_Type->setObjectName(QStringLiteral("combo_Type"));
    top->addWidget(combo_Type);
    top->addStretch();
    btn_confirmPack = newButton(topTitleWidget, "btn_confirmPack", tr("完成打包"));
    btn_confirmPack->setStyleSheet(QStringLiteral("color:white;background-color:rgb(23, 143, 255);"));
    top->addWidget(btn_confirmPack);
    gridLayout->addWidget(topTitleWidget, 0, 0);

    // A widget created with the splitter as its parent becomes its next pane by itself. The order
    // of creation therefore fixes the pane numbers that setStretchFactor() uses here and in
    // setupTables(): 0 waiting parts, 1 packs, 2 details.
    splitter_total = new QSplitter(Qt::Horizontal, this);
    splitter_total->setObjectName(QStringLiteral("splitter_total"));
    gridLayout->addWidget(splitter_total, 1, 0);

    // Pane 1: the parts still to pack.
    waitPackArea = new QGroupBox(splitter_total);
    waitPackArea->setObjectName(QStringLiteral("waitPackArea"));
    auto *wait = new QVBoxLayout(waitPackArea);
    lbl_packWaitPackArea = addLabel(wait, waitPackArea, "lbl_packWaitPackArea", tr("待包装区"));
    lbl_packWaitPackArea->setAlignment(Qt::AlignCenter);
    auto *waitButtons = new QHBoxLayout();
    waitButtons->addStretch();
    btn_packMetal = newButton(waitPackArea, "btn_packMetal", tr("一键打包五金"));
    btn_packMetal->setFixedWidth(150);
    btn_outputNoPack = newButton(waitPackArea, "btn_outputNoPack", tr("缺件导出"));
    btn_outputNoPack->setFixedWidth(150);
    waitButtons->addWidget(btn_packMetal);
    waitButtons->addWidget(btn_outputNoPack);
    wait->addLayout(waitButtons);
    tableWidget_Panel = newTable(waitPackArea, "tableWidget_Panel");
    wait->addWidget(tableWidget_Panel);
    auto *waitCounts = new QHBoxLayout();
    addLabel(waitCounts, waitPackArea, "label_7", tr("部件总数："));
    label_count = addLabel(waitCounts, waitPackArea, "label_count", QStringLiteral("0"));
    addLabel(waitCounts, waitPackArea, "label_8", tr("已扫描："));
    label_scandedtxt = addLabel(waitCounts, waitPackArea, "label_scandedtxt", QStringLiteral("0"));
    addLabel(waitCounts, waitPackArea, "label_6", tr("未扫描："));
    label_noScan = addLabel(waitCounts, waitPackArea, "label_noScan", QStringLiteral("0"));
    waitCounts->addStretch();
    wait->addLayout(waitCounts);

    // Pane 2: the current pack over the finished packs.
    splitter_verMid = new QSplitter(Qt::Vertical, splitter_total);
    splitter_verMid->setObjectName(QStringLiteral("splitter_verMid"));
    splitter_verMid->setMinimumWidth(350);
    groupBox_2 = new QGroupBox(splitter_verMid);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto *current = new QVBoxLayout(groupBox_2);
    lbl_packedArea = addLabel(current, groupBox_2, "lbl_packedArea", tr("打包区"));
    lbl_packedArea->setAlignment(Qt::AlignCenter);
    auto *currentButtons = new QHBoxLayout();
    currentButtons->addStretch();
    btn_comPacakage = newButton(groupBox_2, "btn_comPacakage", tr("完成包件"));
    btn_comPacakage->setFixedWidth(100);
    currentButtons->addWidget(btn_comPacakage);
    current->addLayout(currentButtons);
    tableWidget_temp = newTable(groupBox_2, "tableWidget_temp");
    current->addWidget(tableWidget_temp);
    auto *currentCounts = new QHBoxLayout();
    addLabel(currentCounts, groupBox_2, "label_15", tr("包内部件总数"));
    label_bjCount = addLabel(currentCounts, groupBox_2, "label_bjCount", QStringLiteral("0"));
    addLabel(currentCounts, groupBox_2, "label_17", tr("当前包号"));
    label_curPkgNo = addLabel(currentCounts, groupBox_2, "label_curPkgNo", QStringLiteral("0"));
    currentCounts->addStretch();
    current->addLayout(currentCounts);

    groupBox_3 = new QGroupBox(splitter_verMid);
    groupBox_3->setObjectName(QStringLiteral("groupBox_3"));
    auto *packed = new QVBoxLayout(groupBox_3);
    lbl_packedList = addLabel(packed, groupBox_3, "lbl_packedList", tr("已包装列表"));
    lbl_packedList->setAlignment(Qt::AlignCenter);
    auto *packedButtons = new QHBoxLayout();
    packedButtons->addStretch();
    btn_printLable = newButton(groupBox_3, "btn_printLable", tr("打印全部标签"));
    btn_printLable->setFixedWidth(120);
    btn_printDetail = newButton(groupBox_3, "btn_printDetail", tr("打印清单"));
    btn_printDetail->setFixedWidth(120);
    packedButtons->addWidget(btn_printLable);
    packedButtons->addWidget(btn_printDetail);
    packed->addLayout(packedButtons);
    tableWidget_Package = newTable(groupBox_3, "tableWidget_Package");
    packed->addWidget(tableWidget_Package);
    auto *packedCounts = new QHBoxLayout();
    addLabel(packedCounts, groupBox_3, "label_3", tr("已包装数"));
    label_pkgCount = addLabel(packedCounts, groupBox_3, "label_pkgCount", QStringLiteral("0"));
    packedCounts->addStretch();
    packed->addLayout(packedCounts);

    // Pane 3: the selected part's details and drawing over the two large figures.
    splitter_verRight = new QSplitter(Qt::Vertical, splitter_total);
    splitter_verRight->setObjectName(QStringLiteral("splitter_verRight"));
    splitter_verRight->setMinimumWidth(250);
    sort_boardInfo = new QWidget(splitter_verRight);
    sort_boardInfo->setObjectName(QStringLiteral("sort_boardInfo"));
    auto *info = new QVBoxLayout(sort_boardInfo);
    widget_boardInfo = new QWidget(sort_boardInfo);
    widget_boardInfo->setObjectName(QStringLiteral("widget_boardInfo"));
    widget_boardInfo->setMinimumHeight(120);
    auto *details = new QGridLayout(widget_boardInfo);
    lbl_orderName = addDetail(details, widget_boardInfo, 0, "label_orderName", tr("订单名称"), "lbl_orderName");
    lbl_boardName = addDetail(details, widget_boardInfo, 1, "label_boardName", tr("板件名称"), "lbl_boardName");
    lbl_material = addDetail(details, widget_boardInfo, 2, "label_material", tr("材质颜色"), "lbl_material");
    lbl_boardSize = addDetail(details, widget_boardInfo, 3, "label_boardSize", tr("部件规格"), "lbl_boardSize");
    lbl_cabName = addDetail(details, widget_boardInfo, 4, "label_cabName", tr("所属柜体"), "lbl_cabName");
    lbl_roomName = addDetail(details, widget_boardInfo, 5, "label_roomName", tr("所属房间"), "lbl_roomName");
    info->addWidget(widget_boardInfo);
    panelView = new QtPanel2DDrawWidget(sort_boardInfo);
    panelView->setObjectName(QStringLiteral("panelView"));
    info->addWidget(panelView, 1);

    groupBox_4 = new QGroupBox(splitter_verRight);
    groupBox_4->setObjectName(QStringLiteral("groupBox_4"));
    auto *figures = new QHBoxLayout(groupBox_4);
    QFont big = font();
    big.setPointSize(20);
    big.setBold(true);
    auto addFigure = [&](const char *captionName, const QString &caption, const char *valueName) {
        auto *column = new QVBoxLayout();
        auto *label = addLabel(column, groupBox_4, captionName, caption);
        label->setAlignment(Qt::AlignCenter);
        auto *value = addLabel(column, groupBox_4, valueName, QString());
        value->setFont(big);
        value->setAlignment(Qt::AlignCenter);
        figures->addLayout(column);
        return value;
    };
    lbl_panelCount = addFigure("label_bjzs", tr("包内部件总数"), "lbl_panelCount");
    auto *line = new QFrame(groupBox_4);
    line->setObjectName(QStringLiteral("line_6"));
    line->setFrameShape(QFrame::VLine);
    figures->addWidget(line);
    lbl_currentPkgNo = addFigure("label_dqbh", tr("当前包号"), "lbl_currentPkgNo");

    // The figures that change with every scan paint their own background: the group boxes
    // under them are not drawn again for a digit.
    for (QLabel *figure : {label_count, label_scandedtxt, label_noScan, label_bjCount, label_curPkgNo, label_pkgCount,
                           lbl_panelCount, lbl_currentPkgNo})
        figure->setAutoFillBackground(true);

    splitter_verMid->setStretchFactor(0, 6);
    splitter_verMid->setStretchFactor(1, 4);
    splitter_verRight->setStretchFactor(0, 3);
    splitter_verRight->setStretchFactor(1, 1);

    // The two slots that bind by name.
    QMetaObject::connectSlotsByName(this);
}

void MyPacking2::setupTables(const QStringList &columns)
{
    tableWidget_Panel->setColumnCount(columns.size());
    QStringList headers;
    // Turns a caption into an enum value once, so a column's meaning can be read from m_waitFields
    // without comparing texts. Captions without an entry, the button column 操作 among them, stay
    // WaitField::Other.
    static const QHash<QString, WaitField> fields{
        {QStringLiteral("条码"), WaitField::Code},         {QStringLiteral("部件名称"), WaitField::Name},
        {QStringLiteral("颜色"), WaitField::Color},        {QStringLiteral("规格"), WaitField::Spec},
        {QStringLiteral("板厚"), WaitField::Thickness},    {QStringLiteral("类型"), WaitField::Type},
        {QStringLiteral("柜体名称"), WaitField::Cabinet},  {QStringLiteral("数量"), WaitField::Quantity},
        {QStringLiteral("房间名称"), WaitField::Room}};
    m_waitFields.fill(WaitField::Other, columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        // The untranslated caption is kept here and only the header text goes through tr().
        // Lookups such as the one for 数量 below therefore do not depend on the interface language.
        m_waitColumns.insert(i, columns.at(i));
        m_waitFields[i] = fields.value(columns.at(i), WaitField::Other);
        headers << (knownWaitFields.contains(columns.at(i)) ? tr(columns.at(i).toUtf8().constData()) : columns.at(i));
    }
    tableWidget_Panel->setHorizontalHeaderLabels(headers);
    tableWidget_Panel->setColumnWidth(0, 100);
    tableWidget_Panel->setColumnWidth(1, 140);
    for (auto it = m_waitColumns.cbegin(); it != m_waitColumns.cend(); ++it)
        if (it.value() == QStringLiteral("数量"))
            tableWidget_Panel->setColumnWidth(it.key(), 60);
    // One delegate serves the button columns of all three tables. A view does not own its item
    // delegate, so the page is its parent, and it has to exist before wire() connects its signal.
    m_rowButtons = new RowButtonDelegate(this);
    tableWidget_Panel->setItemDelegateForColumn(0, m_rowButtons);
    tableWidget_Panel->setMouseTracking(true);
    // From here on rows can move when the operator sorts, so a row number must not be kept across
    // changes. slotEdit_clicked() therefore asks the part's table item for its present row.
    tableWidget_Panel->setSortingEnabled(true);

    const int n = columns.size();
    // More wait columns get a larger share of the spare width: 4 columns give the panes 1:3:1, 6
    // give 2:3:1, and 7 or more give 3:3:1.
    splitter_total->setStretchFactor(0, n <= 4 ? 1 : n <= 6 ? 2 : 3);
    splitter_total->setStretchFactor(1, 3);
    splitter_total->setStretchFactor(2, 1);

    tableWidget_temp->setColumnCount(9);
    tableWidget_temp->setHorizontalHeaderLabels(
        {tr("操作"), tr("条码"), tr("部件名称"), tr("颜色"), tr("数量"), tr("规格"), tr("类型"), tr("柜体名称"), tr("房间名称")});
    const int tempWidths[][2] = {{1, 120}, {2, 200}, {4, 60}, {5, 120}, {6, 80}, {7, 160}};
    for (const auto &w : tempWidths)
        tableWidget_temp->setColumnWidth(w[0], w[1]);

    tableWidget_Package->setColumnCount(10);
    tableWidget_Package->setHorizontalHeaderLabels({tr("操作"), tr("包号"), tr("条码"), tr("部件数"), tr("包类型"),
                                                     tr("包裹状态"), tr("操作"), tr("操作"), tr("操作人"), tr("打包时间")});
    tableWidget_Package->setColumnWidth(1, 60);
    tableWidget_Package->setColumnWidth(2, 160);
    tableWidget_Package->setColumnWidth(3, 80);

    tableWidget_temp->setItemDelegateForColumn(0, m_rowButtons);
    // These are the three 操作 columns, and rowButtonClicked() tells their actions apart by the same
    // numbers 0, 6 and 7. Moving a column means changing both places.
    for (int column : {0, 6, 7})
        tableWidget_Package->setItemDelegateForColumn(column, m_rowButtons);
    tableWidget_temp->setMouseTracking(true);
    trackPackUnits();
    tableWidget_Package->setMouseTracking(true);
}

void MyPacking2::wire()
{
    connect(scanEnter, &QLineEdit::returnPressed, this, &MyPacking2::slotEdit_clicked);
    connect(btn_ImportXml, &QPushButton::clicked, this, &MyPacking2::importLocalOrderFiles);
    connect(btn_localEditPackage, &QPushButton::clicked, this, &MyPacking2::chooseLocalPackingFolder);
    connect(btn_changeOrder, &QPushButton::clicked, this, &MyPacking2::changeOrder);
    connect(combo_Type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MyPacking2::combo_Type_IndexChanged);
    connect(btn_packMetal, &QPushButton::clicked, this, &MyPacking2::oneClickPackMetal);
    connect(tableWidget_Panel, &QTableWidget::currentCellChanged, this, &MyPacking2::tableWidget_Panel_selectChanged);
    connect(btn_comPacakage, &QPushButton::clicked, this, &MyPacking2::completePack);
    connect(tableWidget_temp, &QTableWidget::currentCellChanged, this, &MyPacking2::tableWidget_temp_selectChanged);
    connect(btn_printLable, &QPushButton::clicked, this, &MyPacking2::printAllPackLabels);
    connect(btn_printDetail, &QPushButton::clicked, this, &MyPacking2::printPackingList);
    connect(tableWidget_Package, &QTableWidget::currentItemChanged, this, &MyPacking2::showPackParts);
    // The tables share the delegate, so the index's model tells which of them was clicked. The
    // focus goes back to the scan entry once the action has returned, so the next scan lands
    // there.
    connect(m_rowButtons, &RowButtonDelegate::clicked, this, [this](const QModelIndex &index) {
        for (QTableWidget *table : {tableWidget_Panel, tableWidget_temp, tableWidget_Package})
            if (index.model() == table->model())
                rowButtonClicked(table, index);
        takeScanFocus();
    });
    // activated comes when the operator picks an entry, even the one already shown, but not when
    // code sets the index. The focus thus returns after a pick and is left alone when
    // loadOrderParts() resets the box.
    connect(combo_Type, QOverload<int>::of(&QComboBox::activated), this, &MyPacking2::takeScanFocus);
    // Connected after the actions: the focus comes back once an action and its dialogs are done.
    m_scanFocus = new ScanEntryFocus(this, scanEnter);
}

// The settings are read again on each showing, so a change made elsewhere applies when the page
// comes back. loadOrderParts() uses the pack conditions while joining cabinets to parts, so it
// applies a switch to or from condition 3 at the next load.
void MyPacking2::showEvent(QShowEvent *event)
{
    BaseWidget::showEvent(event);
    scanEnter->setFocus();
    CommonConfig *config = CommonConfig::instance();
    m_systemType = config->getSystemConfig();
    const FunctionnalConfig functions = config->getFunctionnalConfig();
    m_packCondition = functions.PackCondition;
    m_metalPackCondition = functions.MetalPackCondition;
    const bool confirmable = (m_systemType == 0 || m_systemType == 3) && config->getNetPackageFlag();
    btn_confirmPack->setVisible(confirmable && functions.IsConfirmPacked);
}

void MyPacking2::takeScanFocus()
{
    m_scanFocus->take();
}

void MyPacking2::rowButtonClicked(QTableWidget *table, const QModelIndex &index)
{
    // A button acts on its own row: the row becomes current, as the actions read it.
    table->setCurrentCell(index.row(), 1);
    // The two part tables have a single button column, so the table alone decides. The finished
    // packs have three: 0 deletes the pack, 6 packs it again, 7 prints its label.
    if (table == tableWidget_Panel)
        slot_selected_clicked();
    else if (table == tableWidget_temp)
        slot_tmpDel_clicked();
    else if (index.column() == 0)
        slot_packageDel_clicked();
    else if (index.column() == 6)
        rePackAction();
    else if (index.column() == 7)
        slot_printOneLable_clicked();
}

// In this mode a part is a quantity: packedNum counts towards num, and packItems is keyed by the
// packs its units went to. Otherwise a part is packed as a whole and has one packID. Code that
// asks whether or where a part is packed has to branch on this, as slotEdit_clicked(),
// repeatScan() and loadOrderParts() do.
bool MyPacking2::quantityMode() const
{
    return CommonConfig::instance()->getNetPackageFlag() && m_systemType != 0;
}

// The empty text for a null pack stands for no open pack, and slotEdit_clicked() then accepts a
// part of either kind. The result is compared with the kind stored in the part details, so both
// must use the same translated words.
QString MyPacking2::kindOf(const PackModel *pack) const
{
    if (!pack)
        return QString();
    return pack->packType == 1 ? tr("五金") : tr("板件");
}

// Conditions 2 and 3 share the default branch: for condition 3 loadOrderParts() has already put
// the group cabinet's UID into cabinetUid. A part whose cabinet has no group keeps the cabinet's
// own UID.
QString MyPacking2::groupField(const PartModel *part, int condition) const
{
    switch (condition) {
    case 0:
        return part->orderNo;
    case 1:
        return part->roomName;
    default:
        return part->cabinetUid;
    }
}

// The sound setting wins over speech, so one scan does not start both, and phrase is used for
// speech only. With both settings off the scan stays silent.
void MyPacking2::feedback(bool accepted, const QString &phrase)
{
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    if (voice.IsOpenMp3)
        VoicePlayer::instance()->playSound(accepted);
    else if (voice.IsOpen)
        VoicePlayer::instance()->speak(phrase.toStdWString());
}

// The common end of a scan. The text is cleared while signals are still blocked, then the block
// set by slotEdit_clicked() is lifted; without that the entry would no longer react to Enter.
void MyPacking2::clearScanEntry()
{
    scanEnter->clear();
    scanEnter->blockSignals(false);
    scanEnter->setFocus();
}

// Handles one scan in steps: fixed command codes first, then loading an order if the page needs
// one, then a waiting row that fits the open pack, and last the reason why none was found. A
// matching row is packed through slot_selected_clicked(), the same way as by a click on the row's
// button.
void MyPacking2::slotEdit_clicked()
{
    if (!m_formReady)
        return;
    // Dialogs and the sliced load process events, so a second Enter could start a scan inside this
    // one. Blocking the entry's signals prevents that, and each return below has to leave the
    // block lifted.
    scanEnter->blockSignals(true);
    const QString code = scanEnter->text();
    qCDebug(lcPacking).noquote() << "MyPacking::slotEdit_clicked orderNo=" + velmor::forLog(code);

    if (code.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("请输入条码"));
        scanEnter->blockSignals(false);
        return;
    }
    // These two codes emit the button's own clicked signal and so take the same path as a mouse
    // click. The entry is cleared and unblocked first, so it is ready again whatever the slot
    // does.
    if (code == QLatin1String("00000000") || code == QLatin1String("11111111")) {
        scanEnter->clear();
        scanEnter->blockSignals(false);
        scanEnter->setFocus();
        emit (code == QLatin1String("00000000") ? btn_comPacakage : btn_changeOrder)->clicked(false);
        return;
    }
    if (code == QLatin1String("22222222")) {
        clearScanEntry();
        // Acts on the selected finished pack. Column 0 carries the record's address in UserRole +
        // 1; the record is owned through m_PackList, so the table must be refilled before that
        // list lets go of it. A pack in a state other than 1 is left alone without a message.
        const int row = tableWidget_Package->currentRow();
        if (tableWidget_Package->rowCount() == 0 || row < 0) {
            showToast(this, tr("警告"), tr("需选中已包装的包才能执行重新打包操作！"));
        } else if (auto *pack = reinterpret_cast<PackModel *>(
                       tableWidget_Package->item(row, 0)->data(Qt::UserRole + 1).value<quintptr>());
                   pack && pack->packState == 1) {
            rePackAction();
        }
        return;
    }
    if (code == QLatin1String("33333333")) {
        clearScanEntry();
        oneClickPackMetal();
        return;
    }

    // A part's bar code: the order it belongs to must be on the page.
    auto firstLoad = [this]() {
        // With m_orderLoaded false, loadOrderParts() checks the part IDs, which it skips on a
        // reload. It also returns false after an order number was scanned: the order is then on
        // the page, but there is no part to pack, so the scan ends.
        m_cabinetList.clear();
        m_partInfoList.clear();
        recountSums();
        m_orderLoaded = false;
        if (!loadOrderParts(true)) {
            clearScanEntry();
            return false;
        }
        m_orderLoaded = true;
        return true;
    };
    // An empty page loads the order of the scanned code. If no part is waiting or in the current
    // pack and each one has a packID, the order is finished and the operator is asked about a new
    // one. In the other cases the code is looked up in the order already loaded.
    const bool waitEmpty = tableWidget_Panel->rowCount() == 0;
    const bool currentEmpty = tableWidget_temp->rowCount() == 0;
    if (waitEmpty && currentEmpty && tableWidget_Package->rowCount() == 0) {
        if (!firstLoad())
            return;
    } else if (waitEmpty && currentEmpty
               && std::all_of(m_PartList.cbegin(), m_PartList.cend(),
                              [](const QSharedPointer<PartModel> &p) { return !p->packID.isEmpty(); })) {
        const int answer = showMessageBox(this, QStringLiteral("询问"), QStringLiteral("当前订单已完成打包，是否继续打包新订单？"),
                                          0x400, 0, true);
        if (answer == 0x10000) {
            clearScanEntry();
            return;
        }
        m_dataInterface = QSharedPointer<NetworkDataProxy>::create();
        CommonConfig::instance()->setNetPackageFlag(true);
        if (!firstLoad())
            return;
    }

    // The first wait row of this bar code that fits the open pack.
    PackModel *open = findOpenPack();
    const QString packKind = kindOf(open);
    int matched = -1;
    // Several parts can share a bar code, so the candidates come from the index. Parts without a
    // wait row, without details or of another kind than the open pack are passed over. The lowest
    // row wins: with matches in rows 7 and 3 it is row 3, the upper one in the present sort order.
    for (PartModel *part : m_partsByCode.value(code)) {
        QTableWidgetItem *item = waitItemOf(part);
        if (!item)
            continue;
        const auto info = m_partInfoList.constFind(part->partID);
        if (info == m_partInfoList.constEnd())
            continue;
        if (!packKind.isEmpty() && packKind != (*info)->kind)
            continue;
        const int row = item->row();
        QTableWidgetItem *codeCell = tableWidget_Panel->item(row, 1);
        if (!codeCell || codeCell->text() != code)
            continue;
        if (matched < 0 || row < matched)
            matched = row;
    }

    if (matched >= 0) {
        auto *part = reinterpret_cast<PartModel *>(
            tableWidget_Panel->item(matched, 0)->data(Qt::UserRole + 1).value<quintptr>());
        // Checked before the row is touched, so a forbidden part neither becomes current nor gets
        // packed. The reason shown is the remark loadOrderParts() stored under the partID.
        if (m_systemType == 2 && m_forbiddenParts.contains(part->partID)) {
            clearScanEntry();
            showMessageBox(this, tr("提示"), tr("板件 %1 禁止打包：%2").arg(code, m_forbiddenParts.value(part->partID)));
            return;
        }
        tableWidget_Panel->setCurrentCell(matched, 1);
        // Taken before slot_selected_clicked(), which can remove the row and its cells.
        const QString name = tableWidget_Panel->item(matched, 2) ? tableWidget_Panel->item(matched, 2)->text() : QString();
        slot_selected_clicked();

        const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
        const FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
        // The first setting that applies decides the spoken text: name, craft mark, produce
        // number, then the general success text. An empty craft mark or produce number falls
        // through to the next choice.
        QString phrase = voice.ScanedSuccess;
        if (functions.IsPackedPlayName)
            phrase = name;
        else if (functions.IsPackedPlayCraft && !m_craftMarks.value(code).isEmpty())
            phrase = m_craftMarks.value(code);
        else if (functions.IsPackedPlayProdCraft && !m_produceNumbers.value(code).isEmpty())
            phrase = m_produceNumbers.value(code);
        feedback(true, phrase);
        const bool allPacked = tableWidget_Panel->rowCount() == 0;
        if (allPacked && !voice.IsOpenMp3 && voice.IsOpen)
            VoicePlayer::instance()->speak(voice.ScanedOver.toStdWString());
        if (allPacked)
            showToast(this, tr("成功"), tr("所有部件已经打包完毕!"));
        clearScanEntry();
        return;
    }

    // No waiting row: a repeat of a packed part, or a part that does not fit here.
    bool inPack = false;
    for (int r = 0; r < tableWidget_temp->rowCount() && !inPack; ++r)
        inPack = tableWidget_temp->item(r, 1) && tableWidget_temp->item(r, 1)->text() == code;
    PartModel *found = nullptr;
    bool repeat = false;
    // found ends as the first packed part with this code, else the last part with it, else null
    // when the order has no such code. In quantity mode only a full count is a repeat: 2 of 3
    // packed is not, 3 of 3 is.
    for (PartModel *part : m_partsByCode.value(code)) {
        found = part;
        const bool packed = quantityMode() ? part->packedNum == part->num : (part->isPack || !part->packID.isEmpty());
        if (packed) {
            repeat = true;
            break;
        }
    }
    if (repeat || inPack) {
        repeatScan(code, found);
        return;
    }

    // Three cases: the order does not know the code, the part is known but does not fit the open
    // pack, or it is known and no pack is open. For a misfit the text names the grouping level:
    // m_conditionNames is indexed by the condition, so 1 gives 房间.
    QString text = tr("板件不属于此订单，请稍后扫描!");
    if (found) {
        if (packKind == tr("板件"))
            text = tr("该部件不属于当前包装的%1，请稍后扫描!").arg(m_conditionNames.value(m_packCondition));
        else if (packKind == tr("五金"))
            text = tr("该部件不属于当前包装的%1，请稍后扫描!").arg(m_conditionNames.value(m_metalPackCondition));
        else
            text = tr("该部件不属于当前的部件列表，请检查是否外购板等情况。");
    }
    showToast(this, tr("错误"), text);
    feedback(false, CommonConfig::instance()->getVoiceSetting().PanelNotInOrder);
    clearScanEntry();
    refreshCounters();
}

// Reports the repeat and selects the rows where the part already is, in the finished packs and in
// the current pack. found may be null when the code was seen only as text in the current pack.
void MyPacking2::repeatScan(const QString &code, PartModel *found)
{
    showToast(this, tr("错误"), tr("板件已扫描,请不要重复扫描"));
    feedback(false, CommonConfig::instance()->getVoiceSetting().PanelScaned);
    // Seen only in the current pack: its row is shown, nothing moves.
    if (!found) {
        for (int r = 0; r < tableWidget_temp->rowCount(); ++r) {
            if (tableWidget_temp->item(r, 1) && tableWidget_temp->item(r, 1)->text() == code) {
                tableWidget_temp->setCurrentCell(r, 1);
                break;
            }
        }
        clearScanEntry();
        refreshCounters();
        return;
    }
    QString packId = found->packID;
    // In quantity mode the units may be spread over several packs; the pack with the lowest key is
    // selected. The empty test comes first because firstKey() needs a map with at least one entry.
    if (quantityMode()) {
        if (found->packItems.isEmpty()) {
            clearScanEntry();
            return;
        }
        packId = found->packItems.firstKey();
    }
    for (int r = 0; r < tableWidget_Package->rowCount(); ++r) {
        auto *pack = reinterpret_cast<PackModel *>(tableWidget_Package->item(r, 0)->data(Qt::UserRole + 1).value<quintptr>());
        if (pack && pack->packID == packId) {
            tableWidget_Package->setCurrentCell(r, 1);
            break;
        }
    }
    for (int r = 0; r < tableWidget_temp->rowCount(); ++r) {
        auto *part = reinterpret_cast<PartModel *>(tableWidget_temp->item(r, 0)->data(Qt::UserRole + 1).value<quintptr>());
        if (part && part->id == found->id) {
            tableWidget_temp->setCurrentCell(r, 1);
            break;
        }
    }
    clearScanEntry();
    refreshCounters();
}

// Runs in stages: read into local lists, join with the cabinets, check, then swap the page over
// and fill the tables. A failure before the swap leaves the part and pack lists in place. The
// result is true only when the load went by a part's code; after an order number it is false
// although the page was filled.
bool MyPacking2::loadOrderParts(bool keepScan)
{
    if (!keepScan)
        scanEnter->clear();
    QString query = scanEnter->text().trimmed();
    const FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    if (m_systemType == 2 && functions.IsProdPack && qApp->property("CurProdlineID").toString().isEmpty()) {
        showMessageBox(this, tr("提示"), tr("需要在包装设置页面先勾选产线信息！"));
        return false;
    }
    // A whole order (20,000 parts) is read, joined and listed in slices: the window repaints
    // and the progress moves, while the page stays guarded and scans wait for the end.
    const SlicedLoad sliced;
    const QString title = QStringLiteral("加载进度");
    // The cloud's parts and order files may each wait a request's whole time-out: 取消 ends the load.
    CancelableProgress progress(10, QStringLiteral("获取部件信息……"), title,
                                !qSharedPointerDynamicCast<NetworkDataProxy>(m_dataInterface).isNull());

    // The load is built aside: a failure leaves the page as it was.
    bool isOrderNo = true;
    QString folder = m_orderFolder;
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QList<QSharedPointer<PRODENTITY::CCabinet>> cabinets;
    // Shared exit for problems found after loading: it ends the progress and returns false, so a
    // check can simply return its result.
    auto fail = [&](const QString &boxTitle, const QString &text) {
        showMessageBox(this, boxTitle, text);
        qCDebug(lcPacking).noquote() << velmor::forLog(text, velmor::logMessageChars);
        progress.step(100, tr("更新界面信息……"));
        return false;
    };
    if (!m_dataInterface->loadParts(query, isOrderNo, folder, parts, packs, cabinets)) {
        QString text = tr("获取打包信息失败：") + m_dataInterface->m_ErrorMsg;
        // On this answer the operator can have the part data created. The load returns false even
        // when that succeeds, so the code has to be scanned again. The progress is brought to its
        // end before the question appears.
        if (m_systemType == 3 && m_dataInterface->m_ErrorMsg == QLatin1String("18009500")) {
            progress.step(100, tr("更新界面信息……"));
            text = tr("该订单未生成部件数据，是否重新生成？");
            const auto answer = QMessageBox::question(this, tr("提示"), text, QMessageBox::Yes | QMessageBox::No,
                                                      QMessageBox::NoButton);
            if (answer == QMessageBox::Yes) {
                const QString failure = CancelableProgress::write(
                    tr("创建部件数据……"), [&query] { return dbg::KeltraServiceManager::createTorvikData(query); },
                    [] { return dbg::KeltraServiceManager::getErrorMsg(); });
                if (!failure.isEmpty()) {
                    text = tr("创建TorvikSorvel部件数据失败：") + failure;
                    showMessageBox(this, tr("提示"), text);
                }
            }
        } else {
            showMessageBox(this, tr("提示"), text);
        }
        qCDebug(lcPacking).noquote() << "MyPacking2 NetworkDataProxy::getPart失败 " + velmor::forLog(text, velmor::logMessageChars);
        scanEnter->blockSignals(false);
        progress.step(100, tr("更新界面信息……"));
        return false;
    }
    if (parts.isEmpty())
        return fail(tr("错误"), tr("没有符合条件的部件，请检查！"));

    std::stable_sort(packs.begin(), packs.end(),
                     [](const QSharedPointer<PackModel> &a, const QSharedPointer<PackModel> &b) { return a->packSeq < b->packSeq; });
    progress.step(80, tr("更新界面信息……"));

    // Parts take their order, cabinet and room from the cabinet file, found by part ID (the
    // first cabinet that holds it).
    QHash<QString, const PRODENTITY::CCabinet *> panelPlaces;
    // Panels and metal parts are looked up apart, each by part ID, so the join costs one lookup
    // per part and not a walk through the cabinets. The maps hold plain pointers to records that
    // the local cabinets list keeps alive.
    QHash<QString, const PRODENTITY::CCabinet *> metalPlaces;
    panelPlaces.reserve(parts.size());
    for (const auto &cabinet : qAsConst(cabinets)) {
        velmor::yieldPoint();
        const auto panels = cabinet->get_Panels();
        for (const auto &panel : panels)
            if (!panelPlaces.contains(panel->get_PartID()))
                panelPlaces.insert(panel->get_PartID(), cabinet.data());
        const auto metals = cabinet->get_Metals();
        for (const auto &metal : metals)
            if (!metalPlaces.contains(metal->get_PartID()))
                metalPlaces.insert(metal->get_PartID(), cabinet.data());
    }
    for (const auto &part : qAsConst(parts)) {
        velmor::yieldPoint();
        // Type 0 is a panel; any other type is searched among the metal parts. A part found in no
        // cabinet keeps the values it was loaded with.
        const bool panel = part->partType == 0;
        const PRODENTITY::CCabinet *cabinet = (panel ? panelPlaces : metalPlaces).value(part->partID);
        if (!cabinet)
            continue;
        part->orderNo = cabinet->get_OrderNo();
        part->cabinetUid = cabinet->get_Uid();
        part->cabinetName = cabinet->get_Name();
        part->roomName = cabinet->get_RoomName();
        const int condition = panel ? m_packCondition : m_metalPackCondition;
        // The group's name and UID replace the cabinet's own, so parts of cabinets A and B in
        // group G all carry G, and groupField() sees one cabinet. Without a group UID the
        // cabinet's own values stay.
        if (condition == 3 && !cabinet->get_GroupCabinetUID().isEmpty()) {
            part->cabinetName = cabinet->get_GroupCabinetName();
            part->cabinetUid = cabinet->get_GroupCabinetUID();
        }
    }

    // Part IDs are the keys of the part details and of the forbidden list, so an empty or repeated
    // one would mix up parts. The test runs on a first load; a reload of the same order skips it.
    if (!m_orderLoaded) {
        QSet<QString> seen;
        seen.reserve(parts.size());
        for (const auto &part : qAsConst(parts)) {
            velmor::yieldPoint();
            if (part->partID.isEmpty())
                return fail(tr("错误"), tr("导入订单失败，部件列表中部件%1没有partID。").arg(part->id));
            if (seen.contains(part->partID))
                return fail(tr("错误"), tr("导入订单失败，部件列表中部件%1存在相同的PartID %2。").arg(part->id, part->partID));
            seen.insert(part->partID);
        }
        velmor::clearWithYields(seen);
    }
    // One part is taken out per listed entry: a code listed twice removes two parts that share it.
    // This has to come before the details and tables are built, or the removed parts would appear
    // there.
    for (const QString &removed : lastRemovedPanelIds()) {
        const auto it = std::find_if(parts.begin(), parts.end(), [&removed](const auto &p) { return p->id == removed; });
        if (it != parts.end())
            parts.erase(it);
    }

    velmor::clearWithYields(panelPlaces);
    velmor::clearWithYields(metalPlaces);

    // The details are built before anything of the page changes. The tables point into the
    // old records until they are filled again: those go last.
    auto oldParts = m_PartList;
    const auto oldCabinets = m_cabinetList;
    m_PartList = parts;
    m_cabinetList = cabinets;
    if (!rebuildPartInfo()) {
        m_PartList = oldParts;
        m_cabinetList = oldCabinets;
        return fail(tr("提示"), m_errorText);
    }

    // With no part listed the type box goes back to 全部; otherwise the operator's choice stays. The
    // blocker keeps combo_Type_IndexChanged() from running in the middle of the swap.
    if (tableWidget_Panel->rowCount() == 0 && tableWidget_temp->rowCount() == 0) {
        const QSignalBlocker blocker(combo_Type);
        combo_Type->setCurrentIndex(0);
    }
    auto oldPacks = m_PackList;
    m_PackList = packs;
    packListChanged();
    m_orderFolder = folder;
    // Maps a pack ID to its parts. In quantity mode a part is entered once for each pack in
    // packItems, so one split over packs A and B stands under both; otherwise it stands under its
    // packID alone.
    velmor::clearWithYields(m_packParts);
    m_forbiddenParts.clear();
    const bool units = quantityMode();
    for (const auto &part : qAsConst(m_PartList)) {
        velmor::yieldPoint();
        if (units) {
            for (auto it = part->packItems.cbegin(); it != part->packItems.cend(); ++it)
                m_packParts[it.key()].append(part);
        } else if (!part->packID.isEmpty()) {
            m_packParts[part->packID].append(part);
        }
        if (m_systemType == 2 && !part->isCanPack)
            m_forbiddenParts.insert(part->partID, part->remark);
    }
    // The index holds plain pointers to parts and must point at the new list before oldParts is
    // released below.
    reindexParts();
    {
        // Blocks the table's own signals, so the slot for a changed cell does not run on rows that
        // are going away. Signals of its model are not blocked by this.
        const QSignalBlocker blocker(tableWidget_temp);
        tableWidget_temp->clearContents();
        tableWidget_temp->setRowCount(0);
    }
    progress.step(90, tr("刷新部件列表……"));
    fillWaitTable(QString(), 0);
    {
        const QSignalBlocker blocker(tableWidget_Package);
        tableWidget_Package->clearContents();
        tableWidget_Package->setRowCount(m_PackList.size());
        for (int i = 0; i < m_PackList.size(); ++i) {
            velmor::yieldPoint();
            setPackRow(i, m_PackList.at(i).data());
        }
    }
    refreshCounters();
    // The cells held plain pointers to these records until the tables were filled again. Releasing
    // them any earlier would leave cells pointing at freed memory.
    velmor::clearWithYields(oldParts);
    velmor::clearWithYields(oldPacks);
    progress.step(100, tr("更新界面信息……"));
    for (QTableWidget *table : {tableWidget_Panel, tableWidget_temp, tableWidget_Package})
        UICommonFunction::setTableWidgetStyle(table, QString());
    tellPacksWithoutLabel();
    return !isOrderNo;
}

// Groups the parts by id, the scanned bar code, in the order of m_PartList. It has to run again
// whenever that list is replaced, because the list owns what the pointers refer to. The index is
// incomplete while this yields, so scans must be held back until it returns.
void MyPacking2::reindexParts()
{
    velmor::clearWithYields(m_partsByCode);
    m_partsByCode.reserve(m_PartList.size());
    for (const auto &part : qAsConst(m_PartList)) {
        m_partsByCode[part->id].append(part.data());
        velmor::yieldPoint();
    }
}

void MyPacking2::changeOrder()
{
    // The message box processes events; with the button's signals blocked, neither a click nor the
    // 11111111 code can start a second change meanwhile.
    const QSignalBlocker blocker(btn_changeOrder);
    if (findOpenPack()) {
        showMessageBox(this, tr("提示"), tr("请先完成正在进行的打包操作!"));
        return;
    }
    resetPage();
    // The counters are refreshed while the flag is false, then it is set again. A scan that loads
    // a new order clears the flag itself first, so the part ID check still takes place.
    m_orderLoaded = false;
    refreshCounters();
    m_orderLoaded = true;
    // Goes back to the network source, even if the last order was a local import.
    m_dataInterface = QSharedPointer<NetworkDataProxy>::create();
    CommonConfig::instance()->setNetPackageFlag(true);
}

// Local import and local packing are offered for index 0 alone.
void MyPacking2::slot_orderSystemChange(int index)
{
    btn_ImportXml->setVisible(index == 0);
    btn_localEditPackage->setVisible(index == 0);
}
