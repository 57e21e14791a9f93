/*
 * Shows one machine's data rules as table rows and turns the rows back into rules on save. Host
 * events arrive in event(), which loads, compares or saves and leaves its answer on the page. The
 * table is the working copy: edits, added rows and moves stay in the widgets until saveRules has
 * checked every row and replaced the list in the record held by LabelConfigManager. The machine
 * name is not remembered here but read from the page's property for each operation.
 */
#include "DataRuleSettingView.h"
#include "ui_DataRuleSettingView.h"

#include "HostBridge.h"
#include "LabelConfigManager.h"
#include "LabelingLog_p.h"
#include "LineEditDelegate.h"
#include "common/AtomicFile.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QSet>

using namespace velmor::labeling;

namespace {
// The columns are name, key, script and remark. The text lists in loadRules and addRow must hold
// at least this many entries, because both loops index them up to kColumns - 1.
constexpr int kColumns = 4;
constexpr int kScriptColumn = 2;
} // namespace

DataRuleSettingView::DataRuleSettingView(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::DataRuleSettingView>())
{
    ui->setupUi(this);
    ui->tableWidget->setColumnWidth(kScriptColumn, 400);
    connect(ui->btn_addOutList, &QPushButton::clicked, this, &DataRuleSettingView::addRow);
    connect(ui->btn_delOutList, &QPushButton::clicked, this, &DataRuleSettingView::deleteRow);
    // The lambdas supply the step. Connected directly, moveRow would receive the button's checked
    // flag as its argument.
    connect(ui->btn_upOutList, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(ui->btn_downOutList, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(ui->pushButton, &QPushButton::clicked, this, &DataRuleSettingView::exportScript);

    // The table is given as parent because setItemDelegateForColumn does not take ownership of the
    // delegate.
    auto *delegate = new LineEditDelegate(ui->tableWidget);
    // The host attaches its rule editor to the cell editor; its answer is not needed.
    delegate->editorCallback = [](QLineEdit *editor) {
        sendAppEvent(EditorHintEvent, static_cast<void *>(editor), QJsonArray(), QString(), QStringLiteral("labelDataSource"));
    };
    ui->tableWidget->setItemDelegateForColumn(kScriptColumn, delegate);
}

// Defined here, where the generated Ui class is complete; the unique_ptr could not delete it from
// the header's forward declaration.
DataRuleSettingView::~DataRuleSettingView() = default;

bool DataRuleSettingView::event(QEvent *event)
{
    switch (int(event->type())) {
    case LoadPageEvent:
        loadRules();
        break;
    case PageModifiedEvent:
        setReturnValue(isModified(), this);
        break;
    case SavePageEvent:
        setReturnValue(saveRules(), this);
        break;
    default:
        return QWidget::event(event);
    }
    event->accept();
    return true;
}

QString DataRuleSettingView::machine() const
{
    // The cast only satisfies the non-const parameter; getAppProperty just reads the property.
    return getAppProperty(QStringLiteral("machDir"), const_cast<DataRuleSettingView *>(this));
}

QString DataRuleSettingView::cellText(int row, int column) const
{
    const QTableWidgetItem *item = ui->tableWidget->item(row, column);
    // A cell without an item reads as empty text, so the callers need no null check.
    return item ? item->text() : QString();
}

void DataRuleSettingView::loadRules()
{
    const auto rules = LabelConfigManager::instance()->get(machine())->get_DataRules();
    QTableWidget *table = ui->tableWidget;
    table->setRowCount(0);
    table->setRowCount(rules.size());
    for (int row = 0; row < rules.size(); ++row) {
        const auto &rule = rules.at(row);
        const QStringList texts{rule->get_Name(), rule->get_Key(), rule->get_Script(), rule->get_Remark()};
        for (int column = 0; column < kColumns; ++column)
            table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
    }
}

bool DataRuleSettingView::isModified() const
{
    // Rules are compared by position, so moving a row counts as a change even when the set of
    // rules stays the same.
    const auto rules = LabelConfigManager::instance()->get(machine())->get_DataRules();
    if (rules.size() != ui->tableWidget->rowCount())
        return true;
    for (int row = 0; row < rules.size(); ++row) {
        const auto &rule = rules.at(row);
        if (cellText(row, 0) != rule->get_Name() || cellText(row, 1) != rule->get_Key()
            || cellText(row, 2) != rule->get_Script() || cellText(row, 3) != rule->get_Remark())
            return true;
    }
    return false;
}

bool DataRuleSettingView::saveRules()
{
    const QString name = machine();
    const auto record = LabelConfigManager::instance()->get(name);
    // The new list is built completely before the record is touched. A row that fails a check
    // returns early and leaves the record's old rules in place.
    QList<QSharedPointer<PRODENTITY::DataRuleModel>> rules;
    QSet<QString> keys;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        auto rule = QSharedPointer<PRODENTITY::DataRuleModel>::create();
        rule->set_Name(cellText(row, 0));
        rule->set_Key(cellText(row, 1));
        rule->set_Script(cellText(row, 2));
        rule->set_Remark(cellText(row, 3));

        // Both checks add to one text, so a row lacking key and script gives a single message
        // naming both.
        QString missing;
        if (rule->get_Key().isEmpty())
            missing += QObject::tr("英文名 ");
        if (rule->get_Script().isEmpty())
            missing += QObject::tr("值规则 ");
        if (!missing.isEmpty()) {
            sendAppEvent(MessageEvent, QObject::tr("提示信息"),
                         QObject::tr("标签数据源设置--") + missing + QObject::tr("不能为空！"));
            return false;
        }
        // Keys must be unique, compared exactly and with case. With keys a, b, a the third row is
        // refused, while a and A can stand together.
        if (keys.contains(rule->get_Key())) {
            sendAppEvent(MessageEvent, QObject::tr("提示信息"),
                         QObject::tr("标签数据源设置--英文名[%1]不能重复。").arg(rule->get_Key()));
            return false;
        }
        keys.insert(rule->get_Key());
        rules.append(rule);
    }
    record->set_DataRules(rules);
    QString why;
    if (!LabelConfigManager::instance()->save(name, &why)) {
        sendAppEvent(MessageEvent, QObject::tr("错误"), QObject::tr("标签数据源设置保存失败：%1").arg(why));
        return false;
    }
    return true;
}

void DataRuleSettingView::addRow()
{
    // A default-constructed rule supplies the texts, so a new row starts with the model's own
    // defaults.
    const PRODENTITY::DataRuleModel rule;
    QTableWidget *table = ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    const QStringList texts{rule.get_Name(), rule.get_Key(), rule.get_Script(), rule.get_Remark()};
    for (int column = 0; column < kColumns; ++column)
        table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
}

void DataRuleSettingView::deleteRow()
{
    const int row = ui->tableWidget->currentRow();
    if (row >= 0)
        ui->tableWidget->removeRow(row);
}

void DataRuleSettingView::moveRow(int step)
{
    QTableWidget *table = ui->tableWidget;
    const int row = table->currentRow();
    // With three rows, moving row 2 down gives other = 3 and nothing happens. Without a current
    // row, currentRow() is -1 and the first test stops the move.
    const int other = row + step;
    if (row < 0 || other < 0 || other >= table->rowCount())
        return;
    // Only texts are exchanged and the selection stays on the old row, so it is moved explicitly.
    // Repeated clicks then carry the same rule further.
    swapRows(row, other);
    table->selectRow(other);
}

void DataRuleSettingView::swapRows(int a, int b)
{
    QTableWidget *table = ui->tableWidget;
    for (int column = 0; column < kColumns; ++column) {
        QTableWidgetItem *first = table->item(a, column);
        QTableWidgetItem *second = table->item(b, column);
        // Both cells need an item before their texts can be exchanged, so a missing one is created
        // empty.
        if (!first)
            table->setItem(a, column, first = new QTableWidgetItem);
        if (!second)
            table->setItem(b, column, second = new QTableWidgetItem);
        const QString text = first->text();
        first->setText(second->text());
        second->setText(text);
    }
}

void DataRuleSettingView::exportScript()
{
    saveRules();
    const QString path = QFileDialog::getSaveFileName(this);
    if (path.isEmpty())
        return;
    // The script is made from the cached record, not from the table, so edits in the cells reach
    // it only through saveRules.
    const QString script = LabelConfigManager::instance()->get(machine())->getDataSrcLuaScript();
    QString error;
    if (!velmor::writeFileAtomically(path, script.toUtf8(), &error))
        qCWarning(lcLabeling) << "data source script not exported:" << path << error;
}
