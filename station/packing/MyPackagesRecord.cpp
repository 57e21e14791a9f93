/*
 * Shows pack records from the gateway in a table, one page at a time, without changing them. The
 * query button, the Enter key in the two text boxes and a change of page all lead to query(),
 * which reads the filter widgets, asks for one page into m_records and hands it to fillTable().
 * The page number in spinBox_PageIndex is the only paging state: the four paging buttons just move
 * it, and its valueChanged signal runs the query. Neither the constructor nor showEvent() queries,
 * so the table stays empty until the operator asks.
 */
#include "MyPackagesRecord.h"

#include "KeltraServiceManager.h"
#include "PackingLog.h"
#include "PageUtil.h"
#include "QEventProcess.h"
#include "CancelableProgress.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Names a widget and hands it back with its own type, so it can be created, named and assigned in
// one expression. The name is read as Latin-1, so keep it plain ASCII.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// setupForm() must come first, because initTable() and reset() use the widgets it creates. The
// signals are connected last, so setting the defaults cannot start a query.
MyPackagesRecord::MyPackagesRecord(QWidget *parent) : QWidget(parent)
{
    setupForm();
    initTable();
    reset();

    connect(btnQuery, &QPushButton::clicked, this, &MyPackagesRecord::on_btnQuery_clicked);
    connect(edit_orderNo, &QLineEdit::returnPressed, this, &MyPackagesRecord::slotEdit_clicked);
    connect(edit_packAccount, &QLineEdit::returnPressed, this, &MyPackagesRecord::slotEdit_clicked);
    // Puts the filters back to their defaults without asking the gateway; the rows and the page
    // number stay as they are until the next query.
    connect(resetBtn, &QPushButton::clicked, this, &MyPackagesRecord::reset);
    // Paging moves the page number; only a real change runs the query.
    connect(btn_first, &QPushButton::clicked, this, [this] { spinBox_PageIndex->setValue(spinBox_PageIndex->minimum()); });
    // On page 1 the value does not change, so no signal and no request follow. btn_next does the
    // same at the maximum, which query() sets to the number of pages.
    connect(btn_pre, &QPushButton::clicked, this, [this] {
        if (spinBox_PageIndex->value() > spinBox_PageIndex->minimum())
            spinBox_PageIndex->setValue(spinBox_PageIndex->value() - 1);
    });
    connect(btn_next, &QPushButton::clicked, this, [this] {
        if (spinBox_PageIndex->value() < spinBox_PageIndex->maximum())
            spinBox_PageIndex->setValue(spinBox_PageIndex->value() + 1);
    });
    connect(btn_end, &QPushButton::clicked, this, [this] { spinBox_PageIndex->setValue(spinBox_PageIndex->maximum()); });
    connect(spinBox_PageIndex, QOverload<int>::of(&QSpinBox::valueChanged), this, &MyPackagesRecord::query);
}

void MyPackagesRecord::setupForm()
{
    setObjectName(QStringLiteral("MyPackagesRecordClass"));
    setWindowTitle(QStringLiteral("MyPackagesRecord"));
    resize(1130, 482);

    auto *grid = new QGridLayout(this);
    auto *filters = new QHBoxLayout;
    filters->addWidget(named(new QLabel(tr("包装时间"), this), "label_2"));
    dateEdit_begin = named(new QDateEdit(this), "dateEdit_begin");
    dateEdit_begin->setCalendarPopup(true);
    // The C locale's "16 Sep 2026" is no date a Chinese operator reads.
    dateEdit_begin->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit_begin->setDateRange(QDate(2022, 1, 1), QDate(2099, 12, 31));
    filters->addWidget(dateEdit_begin);
    filters->addWidget(named(new QLabel(QStringLiteral("-"), this), "label"));
    dateEdit_end = named(new QDateEdit(this), "dateEdit_end");
    dateEdit_end->setCalendarPopup(true);
    dateEdit_end->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit_end->setDateTimeRange(QDateTime(QDate(2022, 1, 1), QTime(0, 0, 0)),
                                   QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    filters->addWidget(dateEdit_end);
    filters->addWidget(named(new QLabel(tr("包状态"), this), "label_4"));
    cbx_packState = named(new QComboBox(this), "cbx_packState");
    // query() sends the position in this list as the state filter, 0 for all, so the order of the
    // entries is part of the request and must not change.
    cbx_packState->addItems({tr("全部"), tr("已包装"), tr("已入库"), tr("已发货")});
    filters->addWidget(cbx_packState);
    filters->addWidget(named(new QLabel(tr("订单号/包条码"), this), "label_5"));
    edit_orderNo = named(new QLineEdit(this), "edit_orderNo");
    keepCodeWidth(edit_orderNo);
    filters->addWidget(edit_orderNo);
    filters->addWidget(named(new QLabel(tr("包装账号"), this), "label_6"));
    edit_packAccount = named(new QLineEdit(this), "edit_packAccount");
    keepCodeWidth(edit_packAccount);
    filters->addWidget(edit_packAccount);
    btnQuery = named(new QPushButton(tr("查询"), this), "btnQuery");
    btnQuery->setCursor(Qt::PointingHandCursor);
    filters->addWidget(btnQuery);
    resetBtn = named(new QPushButton(tr("重置"), this), "resetBtn");
    filters->addWidget(resetBtn);
    filters->addStretch();
    grid->addLayout(filters, 0, 0);

    pkgTable = named(new QTableWidget(this), "pkgTable");
    grid->addWidget(pkgTable, 1, 0);

    auto *paging = new QHBoxLayout;
    paging->addStretch();
    label_PageCount = named(new QLabel(tr("共1页"), this), "label_PageCount");
    paging->addWidget(label_PageCount);
    auto pageButton = [this, paging](const char *name, const QString &text) {
        auto *button = named(new QPushButton(text, this), name);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(false);
        button->setProperty("SelectedTypeBtn", true);
        paging->addWidget(button);
        return button;
    };
    btn_first = pageButton("btn_first", tr("首页"));
    btn_pre = pageButton("btn_pre", QStringLiteral("<"));
    spinBox_PageIndex = named(new QSpinBox(this), "spinBox_PageIndex");
    // One page is assumed until a query has returned a total; query() then sets the maximum.
    spinBox_PageIndex->setRange(1, 1);
    spinBox_PageIndex->setValue(1);
    paging->addWidget(spinBox_PageIndex);
    btn_next = pageButton("btn_next", QStringLiteral(">"));
    btn_end = pageButton("btn_end", tr("尾页"));
    combo_PageSize = named(new QComboBox(this), "combo_PageSize");
    combo_PageSize->setEditable(false);
    // The text has to agree with PageSize: the request takes its size from that constant, not from
    // this box.
    combo_PageSize->addItem(tr("100条/页"));
    paging->addWidget(combo_PageSize);
    grid->addLayout(paging, 2, 0);
}

// The header order is the order of the cells fillTable() writes; a column added here needs its
// value at the same position there.
void MyPackagesRecord::initTable()
{
    const QStringList headers{tr("序号"),   tr("包装条码"), tr("包内部件数量"), tr("包装类型"),    tr("包状态"),
                              tr("打包时间"), tr("订单号"),   tr("包装账号"),     tr("完成包件确认")};
    pkgTable->setColumnCount(headers.size());
    pkgTable->setHorizontalHeaderLabels(headers);
    pkgTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pkgTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pkgTable->verticalHeader()->setVisible(false);
    pkgTable->horizontalHeader()->setStretchLastSection(true);
    pkgTable->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    pkgTable->setColumnWidth(0, 80);
    pkgTable->setColumnWidth(1, 250);
    pkgTable->setColumnWidth(5, 200);
    pkgTable->setColumnWidth(6, 300);
    pkgTable->setColumnWidth(7, 200);
}

// The name follows Qt's on_object_signal pattern, but the constructor connects it by hand. Calling
// QMetaObject::connectSlotsByName() on this page as well would run the query twice for one click.
void MyPackagesRecord::on_btnQuery_clicked()
{
    query();
}

void MyPackagesRecord::slotEdit_clicked()
{
    query();
}

void MyPackagesRecord::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    edit_orderNo->setFocus();
}

// A failed request and an empty answer end in the same message. The old rows, the page maximum and
// the count label then stay on screen although m_records is already empty; the table can still
// show them because fillTable() copied the texts into its cells.
void MyPackagesRecord::query()
{
    const QDate from = dateEdit_begin->date();
    const QDate to = dateEdit_end->date();
    const int page = spinBox_PageIndex->value();
    const int state = cbx_packState->currentIndex();
    const QString searchNo = edit_orderNo->text();
    const QString account = edit_packAccount->text();

    CancelableProgress progress(1, tr("获取包件列表……"), tr("加载进度"));
    m_total = 0;
    m_records.clear();
    const bool ok = dbg::KeltraServiceManager::getPackRecordList(m_total, from, to, page, PageSize, state, searchNo,
                                                                 account, m_records);
    if (ok && !m_records.isEmpty()) {
        // ceil(total / page size), at least one page: a full last page has no empty page after it.
        const int pages = qMax(1, (m_total + PageSize - 1) / PageSize);
        {
            // Setting the maximum may lower the value; that is no new query.
            const QSignalBlocker blocker(spinBox_PageIndex);
            spinBox_PageIndex->setMaximum(pages);
        }
        progress.step(80, tr("更新界面信息……"));
        fillTable();
        label_PageCount->setText(tr("共") + QString::number(m_total) + tr("条"));
        progress.step(100, tr("更新界面信息……"));
        return;
    }
    const QString text = tr("未找到包件记录，请检查查询条件是否正确。%1").arg(dbg::KeltraServiceManager::getErrorMsg());
    qCDebug(lcPacking).noquote() << velmor::forLog(text, velmor::logMessageChars);
    progress.step(100, tr("获取包件列表……"));
    sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), text);
}

void MyPackagesRecord::fillTable()
{
    pkgTable->clearContents();
    pkgTable->setRowCount(m_records.size());
    for (int i = 0; i < m_records.size(); ++i) {
        const PackModel &r = *m_records.at(i);
        // The first cell counts within the page: on page 2 the first record is 1 again, not 101. A
        // pack type other than 0 is listed as 五金.
        const QStringList cells{QString::number(i + 1),
                                r.packNo,
                                QString::number(r.packQty),
                                r.packType != 0 ? tr("五金") : tr("板件"),
                                packStateName(r.packState),
                                r.packDate,
                                r.factoryOrderCode,
                                r.packUserName,
                                r.packConfirm != 0 ? tr("已确认") : tr("未确认")};
        for (int c = 0; c < cells.size(); ++c)
            pkgTable->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
}

// The range ends today and starts three months earlier. If the earlier month is too short for
// today's day number, addMonths() takes that month's last day.
void MyPackagesRecord::reset()
{
    dateEdit_begin->setDate(QDate::currentDate().addMonths(-3));
    dateEdit_end->setDate(QDate::currentDate());
    cbx_packState->setCurrentIndex(0);
    edit_orderNo->clear();
    edit_packAccount->clear();
}
