/*
 * Lets the operator choose which columns the packing page's table shows and in what order, and
 * hands the page the stored choice. The dialog builds its widgets first, then fills a one-column
 * model from the XML file, one row per column name. Moves and the select-all box change just that
 * model, and the same rule is applied again after each of them so that the required columns stay
 * shown. Confirming writes the rows back to the file, while cancelling leaves it as it was. The
 * page's reader works straight from the file and needs no dialog.
 */
#include "DiyWaitPackTable.h"

#include "ExcelModelEdit.h"
#include "UICommonFunction.h"
#include "VelmorMessageBox.h"
#include "XmlStream.h"
#include "common/BaseFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTableView>

using PRODENTITY::BaseModel;
using PRODENTITY::XmlStream;

namespace {

const QString segName = QStringLiteral("TableSeg");
const QString fieldKey = QStringLiteral("FieldName");
const QString enabledKey = QStringLiteral("Enabled");

QString configPath()
{
    return velmor::baseSubFolder(QStringLiteral("Config")) + QStringLiteral("/diyWaitPackTableCfg.xml");
}

QString missingText(const QString &path)
{
    return QCoreApplication::translate("DiyWaitPackTable", "自定义包装表格配置文件%1不存在，请检查！").arg(path);
}

// Compared with the text stored in the file, so these literals stay untranslated.
bool isFixed(const QString &name)
{
    return name == QStringLiteral("操作") || name == QStringLiteral("条码") || name == QStringLiteral("部件名称");
}

bool isQuantity(const QString &name)
{
    return name == QStringLiteral("数量");
}

// The dialog's rule for a name: the three leading columns never change, "数量" is always shown.
void applyRule(QStandardItem *item, Qt::CheckState state)
{
    const QString name = item->text();
    if (isFixed(name)) {
        // Disabled as well as checked, so the operator can neither clear nor select the row.
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        item->setEnabled(false);
    } else if (isQuantity(name)) {
        // The check state remains as item data after the item stops being checkable, so
        // saveConfig() still writes 2 for this row. It stays enabled so that it can be selected
        // and moved.
        item->setCheckState(Qt::Checked);
        item->setEnabled(true);
        item->setCheckable(false);
    } else {
        item->setEnabled(true);
        item->setCheckable(true);
        item->setCheckState(state);
    }
}

// Children of the root with another name are skipped. The list keeps file order, which is the
// column order for the dialog and the page alike.
QList<BaseModel> segments(const QString &path)
{
    QList<BaseModel> found;
    BaseModel root = XmlStream::DeserializeXml(path);
    for (BaseModel &child : root.ChildNodes())
        if (child.get_Name() == segName)
            found.append(child);
    return found;
}

} // namespace

DiyWaitPackTable::DiyWaitPackTable(QWidget *parent) : QDialog(parent)
{
    // The form comes first because loadConfig() appends to the model that buildForm() creates.
    buildForm();
    loadConfig();
    // Without this a click would take the focus from the table, where the row to move is selected.
    btnDiversionUp->setFocusPolicy(Qt::NoFocus);
    btnDiversionDown->setFocusPolicy(Qt::NoFocus);
    connect(btnSubmit, &QPushButton::clicked, this, [this] {
        if (saveConfig())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

DiyWaitPackTable::~DiyWaitPackTable()
{
    // The box's placement and state slots must not run while the table is torn down.
    if (m_selectAll)
        m_selectAll->disconnect(this);
}

void DiyWaitPackTable::buildForm()
{
    setObjectName(QStringLiteral("DiyWaitPackTable"));
    resize(354, 402);
    setWindowTitle(tr("自定义待包装表格列"));
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    btnDiversionUp = new QPushButton(this);
    btnDiversionUp->setObjectName(QStringLiteral("btnDiversionUp"));
    btnDiversionDown = new QPushButton(this);
    btnDiversionDown->setObjectName(QStringLiteral("btnDiversionDown"));
    horizontalLayout->addWidget(btnDiversionUp);
    horizontalLayout->addWidget(btnDiversionDown);
    horizontalLayout->addStretch();
    gridLayout->addLayout(horizontalLayout, 0, 0, 1, 3);

    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    gridLayout->addWidget(tableView, 1, 0, 1, 3);

    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    btnSubmit = new QPushButton(tr("确认"), this);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    gridLayout->addWidget(btnSubmit, 2, 1);
    btnCancel = new QPushButton(tr("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    gridLayout->addWidget(btnCancel, 2, 2);

    // The dialog is the model's parent as well. deleteLater only queues a deletion when the
    // pointer goes; the dialog then deletes its child, which drops the queued event.
    m_model = QSharedPointer<QStandardItemModel>(new QStandardItemModel(0, 1, this), &QObject::deleteLater);
    m_model->setHorizontalHeaderLabels({tr("字段名称")});
    tableView->setModel(m_model.data());
    tableView->setItemDelegateForColumn(0, new ReadOnlyDelegate(tableView));
    tableView->verticalHeader()->hide();
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->horizontalHeader()->setHighlightSections(false);
    tableView->setColumnWidth(0, 160);

    m_selectAll = QCheckBox_SelectAll::GetSelectAllCheckBox(0, QString(), tableView);
    m_selectAll->setObjectName(QStringLiteral("selectAllBox"));
    m_selectAll->setFixedWidth(16);
    m_selectAll->setChecked(false);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &DiyWaitPackTable::selectAllChanged);

    // Connects the on_..._clicked slots by object name, so it must follow the setObjectName calls,
    // and renaming a button breaks its slot without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void DiyWaitPackTable::loadConfig()
{
    const QString path = configPath();
    if (!QFile::exists(path)) {
        showMessageBox(this, tr("错误"), missingText(path));
        return;
    }
    for (BaseModel &seg : segments(path)) {
        auto *item = new QStandardItem(seg.GetProperty(fieldKey));
        item->setTextAlignment(Qt::AlignCenter);
        // A missing or non-numeric flag reads as 0, unchecked. Larger numbers are cut to a valid
        // state: 7 becomes 2, checked.
        applyRule(item, Qt::CheckState(qBound(0, seg.GetProperty(enabledKey).toInt(), 2)));
        m_model->appendRow(item);
    }
}

// Swaps text and check state but not the enabled and checkable flags, which stay with the row. The
// callers therefore run normalise() afterwards. Both rows must exist; the callers' range checks
// see to that. Selecting the target row lets repeated clicks carry the same column on.
void DiyWaitPackTable::moveRow(int from, int to)
{
    QStandardItem *a = m_model->item(from);
    QStandardItem *b = m_model->item(to);
    const QString text = a->text();
    const QVariant state = a->data(Qt::CheckStateRole);
    a->setText(b->text());
    a->setData(b->data(Qt::CheckStateRole), Qt::CheckStateRole);
    b->setText(text);
    b->setData(state, Qt::CheckStateRole);
    tableView->setFocus();
    tableView->selectRow(to);
}

void DiyWaitPackTable::on_btnDiversionDown_clicked()
{
    const int r = tableView->currentIndex().row();
    // Rows 0 to 2 are the fixed columns and the last row has nowhere to go: with 6 rows, 3 and 4
    // can move down. No current row gives -1 and fails the test.
    if (r > 2 && r < m_model->rowCount() - 1)
        moveRow(r, r + 1);
    normalise();
}

void DiyWaitPackTable::on_btnDiversionUp_clicked()
{
    const int r = tableView->currentIndex().row();
    // Starts at 4, since row 3 moving up would push a fixed column out of place.
    if (r > 3 && r < m_model->rowCount())
        moveRow(r, r - 1);
    normalise();
}

void DiyWaitPackTable::normalise()
{
    // Gives each row the flags that belong to its new text, for example after "数量" has changed
    // places with an optional column.
    for (int row = 3; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        applyRule(item, item->checkState());
    }
}

void DiyWaitPackTable::selectAllChanged(int state)
{
    // Going through applyRule() keeps "数量" checked even when the box is cleared.
    for (int row = 3; row < m_model->rowCount(); ++row)
        applyRule(m_model->item(row), Qt::CheckState(state));
}

bool DiyWaitPackTable::saveConfig()
{
    const QString path = configPath();
    if (!QFile::exists(path)) {
        showMessageBox(this, tr("错误"), missingText(path));
        return false;
    }
    BaseModel root = XmlStream::DeserializeXml(path);
    if (root.get_Name().isEmpty())
        root = BaseModel(QStringLiteral("Root"));
    // The rows are written afresh in table order, so the position in the file is what stores the
    // column order.
    root.ClearChildren();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row);
        BaseModel seg(segName);
        seg.SetProperty(enabledKey, QString::number(int(item->checkState())));
        seg.SetProperty(fieldKey, item->text());
        root.AddChild(seg);
    }
    QString error;
    if (!XmlStream::SerializeXml(root, path, true, &error)) {
        // The dialog and the old file stay; the operator learns where and why.
        showMessageBox(this, tr("错误"), tr("保存自定义包装表格配置文件%1失败：%2").arg(path, error));
        return false;
    }
    return true;
}

bool readDiyWaitPackColumns(QStringList &columns, QWidget *parent)
{
    const QString path = configPath();
    if (!QFile::exists(path)) {
        showMessageBox(parent, QCoreApplication::translate("DiyWaitPackTable", "错误"), missingText(path));
        return false;
    }
    for (BaseModel &seg : segments(path)) {
        // Any non-zero flag counts as shown, so a partial check (1) does too.
        if (seg.GetProperty(enabledKey).toInt() != 0)
            columns.append(seg.GetProperty(fieldKey));
    }
    // Names are appended without clearing the list, so pass it in empty; otherwise older entries
    // would make this true.
    return !columns.isEmpty();
}
