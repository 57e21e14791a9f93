/*
 * Lets the user tick one or more production lines and hands the choice back as five comma-joined
 * strings. The constructor builds the table and fetches the lines from KeltraServiceManager,
 * ticking those whose identifiers the caller passed in. Saving walks the rows, gathers the ticked
 * ones into members and accepts the dialog; the caller then reads them through
 * getSelectedProdline. The members change only on save, so the getter is meaningful only after the
 * dialog was accepted.
 */
#include "PackProdlineSetDlg.h"

#include "CancelableProgress.h"
#include "VelmorMessageBox.h"

#include "KeltraServiceManager.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>

namespace {

// The identifier sits under this role on the column 0 item, whose visible text is just the row
// number.
constexpr int idRole = Qt::UserRole + 1;
// Zero-based, so this is the last of the six columns; filling and saving both find the check box
// through it.
constexpr int checkColumn = 5;

} // namespace

PackProdlineSetDlg::PackProdlineSetDlg(QWidget *parent, const QString &currentIds)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PackProdlineSetDlg"));
    resize(628, 413);
    setWindowTitle(tr("产线设置"));

    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("序号"), tr("车间"), tr("产线编号"), tr("产线名称"), tr("产线标识"), tr("当前产线")});
    grid->addWidget(m_table, 0, 0);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *save = new QPushButton(tr("保存"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    buttons->addWidget(save);
    auto *cancel = new QPushButton(tr("关闭"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0);

    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(1, 160);
    m_table->setColumnWidth(2, 100);
    m_table->setColumnWidth(4, 100);
    m_table->horizontalHeader()->setSectionResizeMode(checkColumn, QHeaderView::Stretch);

    // Connects on_btnSave_clicked and on_btnCancel_clicked through the object names set above, so
    // the buttons must already exist as children. Renaming a button or slot alone breaks the link
    // without a compile error.
    QMetaObject::connectSlotsByName(this);
    loadLines(currentIds);
}

PackProdlineSetDlg::~PackProdlineSetDlg() = default;

// Runs inside the constructor, so its message boxes appear before the dialog itself. After a
// failed or empty fetch the table stays without rows, and saving then accepts with five empty
// strings.
void PackProdlineSetDlg::loadLines(const QString &currentIds)
{
    QList<dbg::MES_Prodline_Info> lines;
    bool fetched = false;
    {
        const CancelableProgress progress(0, tr("获取产线信息……"), tr("加载进度"));
        // The inner braces destroy the progress object as soon as the fetch returns, before either
        // message box can open.
        fetched = dbg::KeltraServiceManager::getProductionLineInfo(lines);
    }
    if (!fetched) {
        showMessageBox(this, tr("提示"), tr("获取产线信息失败：") + dbg::KeltraServiceManager::getErrorMsg());
        return;
    }
    if (lines.isEmpty()) {
        showMessageBox(this, tr("提示"), tr("未查询到产线无法使用产线打包！"));
        return;
    }
    // Compared whole: "12" in use must not check lines 1 and 2.
    const QStringList inUse = currentIds.split(QLatin1Char(','));
    for (int row = 0; row < lines.size(); ++row) {
        // Row order follows the fetched list, and the row must be inserted before its items are
        // set, since setItem needs an existing cell. The table takes ownership of the items and
        // the check box.
        const dbg::MES_Prodline_Info &line = lines.at(row);
        m_table->insertRow(row);
        auto *number = new QTableWidgetItem(QString::number(row + 1));
        number->setData(idRole, line.id);
        m_table->setItem(row, 0, number);
        m_table->setItem(row, 1, new QTableWidgetItem(line.workshopName));
        m_table->setItem(row, 2, new QTableWidgetItem(line.proCode));
        m_table->setItem(row, 3, new QTableWidgetItem(line.proName));
        m_table->setItem(row, 4, new QTableWidgetItem(line.proMark));
        auto *check = new QCheckBox(m_table);
        check->setChecked(currentIds.isEmpty() ? row == 0 : inUse.contains(line.id));
        m_table->setCellWidget(row, checkColumn, check);
    }
}

void PackProdlineSetDlg::on_btnSave_clicked()
{
    // The results outlive a save, so without clearing them a second save on the same dialog would
    // append to the earlier choice.
    m_names.clear();
    m_ids.clear();
    m_codes.clear();
    m_workshops.clear();
    m_marks.clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // The check box is a cell widget rather than an item, so it is fetched by cast; a null
        // result skips the row.
        auto *check = qobject_cast<QCheckBox *>(m_table->cellWidget(row, checkColumn));
        if (!check || !check->isChecked())
            continue;
        const QString id = m_table->item(row, 0)->data(idRole).toString();
        const QString workshop = m_table->item(row, 1)->text();
        const QString code = m_table->item(row, 2)->text();
        const QString name = m_table->item(row, 3)->text();
        const QString mark = m_table->item(row, 4)->text();
        // Until an identifier is held, a row replaces the results instead of joining them.
        if (m_ids.isEmpty()) {
            m_ids = id;
            m_workshops = workshop;
            m_codes = code;
            m_names = name;
            m_marks = mark;
        } else {
            const QLatin1Char comma(',');
            // All five strings grow together, so position n in each belongs to the same line:
            // ticking identifiers 3 and 7 gives "3,7", with the two names in the same order.
            m_ids += comma + id;
            m_workshops += comma + workshop;
            m_codes += comma + code;
            m_names += comma + name;
            m_marks += comma + mark;
        }
    }
    accept();
}

void PackProdlineSetDlg::on_btnCancel_clicked()
{
    // Leaves the result members as they were, so the caller has to check the dialog's result
    // before reading them.
    reject();
}

// All five outputs are QString references in an order unlike the table's columns, so swapped
// arguments still compile. The id string has the comma form the constructor accepts as currentIds,
// so it can be passed back to restore the ticks.
void PackProdlineSetDlg::getSelectedProdline(QString &name, QString &workshopName, QString &id, QString &code,
                                             QString &mark) const
{
    name = m_names;
    workshopName = m_workshops;
    id = m_ids;
    code = m_codes;
    mark = m_marks;
}
