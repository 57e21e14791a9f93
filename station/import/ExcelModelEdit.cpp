/*
 * Edits ExcelConfig.xml, the file that tells the cutting-list import which column feeds which
 * field. The constructor builds the widgets, wires the table model and loads the file into it, in
 * that order. Each later change of a cell passes through electronicSawChanged, which corrects bad
 * input on the spot. Submitting runs saveConfig, which checks all rows again with the importer's
 * own rule and closes the dialog only when the file was written.
 */
#include "ExcelModelEdit.h"
#include "ImportExcelFile.h"

#include "VelmorMessageBox.h"
#include "XmlStream.h"
#include "common/BaseFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using PRODENTITY::BaseModel;
using PRODENTITY::XmlStream;

namespace {

// "05" and "5" name one column: compared as numbers, or the import would drop a field.
int columnNumber(const QString &text, bool *ok)
{
    // Text that is no number gives 0 with `ok` false, so callers have to look at `ok` to tell it
    // from a typed 0.
    return text.trimmed().toInt(ok);
}

} // namespace

QWidget *ReadOnlyDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Without an editor the text cannot be changed, but the check box in the cell still toggles,
    // because the delegate handles that in editorEvent and not through an editor.
    return nullptr;
}

ExcelModelEdit::ExcelModelEdit(QWidget *parent, const QString &)
    : MyDialog(parent)
{
    // Has to come first: the title bar, the default button and the table setup all use widgets
    // created here. The model from setUpTable must likewise exist before loadConfig fills it.
    buildWidgets();
    initTitleBar(m_titleLayout, frameBg, false);
    setDefaultButton(btnSubmit);
    setUpTable();
    loadConfig();
    // A failed save leaves the dialog open with the operator's input intact.
    connect(btnSubmit, &QPushButton::clicked, this, [this] {
        if (saveConfig())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

ExcelModelEdit::~ExcelModelEdit()
{
    // The dialog's base hides the table while it is torn down: the header and scroll bar
    // must not call back into the part of this object that is already gone.
    if (tableView__Cloud) {
        // Drops every connection from the header to this dialog, whichever slot it leads to, so a
        // connection added in setUpTable is covered as well.
        tableView__Cloud->horizontalHeader()->disconnect(this);
        tableView__Cloud->horizontalScrollBar()->disconnect(this);
    }
    if (m_selectAll)
        m_selectAll->disconnect(this);
    if (m_model)
        m_model->disconnect(this);
}

QString ExcelModelEdit::configPath() const
{
    // CImportExcelFile::loadConfig builds the same path; the two must stay equal or the import
    // would not see what is saved here.
    return velmor::baseSubFolder(QStringLiteral("Config")) + QStringLiteral("/ExcelConfig.xml");
}

void ExcelModelEdit::buildWidgets()
{
    setObjectName(QStringLiteral("ExcelModelEdit"));
    setWindowTitle(tr("Excel表格设置"));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    frameBg = new QFrame(this);
    frameBg->setObjectName(QStringLiteral("frameBg"));
    verticalLayout_2->addWidget(frameBg);
    verticalLayout = new QVBoxLayout(frameBg);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Stays empty here; the constructor hands it to initTitleBar.
    m_titleLayout = new QHBoxLayout();
    m_titleLayout->setObjectName(QStringLiteral("m_titleLayout"));
    verticalLayout->addLayout(m_titleLayout);

    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    label_2 = new QLabel(tr("起始行:"), frameBg);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setStyleSheet(QStringLiteral("background-color:transparent;"));
    lineEdit_StartRow = new QLineEdit(frameBg);
    lineEdit_StartRow->setObjectName(QStringLiteral("lineEdit_StartRow"));
    label_3 = new QLabel(tr("结束列:"), frameBg);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setStyleSheet(QStringLiteral("background-color:transparent;"));
    lineEdit_TotalColum = new QLineEdit(frameBg);
    lineEdit_TotalColum->setObjectName(QStringLiteral("lineEdit_TotalColum"));
    horizontalLayout_3->addWidget(label_2);
    horizontalLayout_3->addWidget(lineEdit_StartRow);
    horizontalLayout_3->addWidget(label_3);
    horizontalLayout_3->addWidget(lineEdit_TotalColum);
    verticalLayout->addLayout(horizontalLayout_3);

    tableView__Cloud = new QTableView(frameBg);
    tableView__Cloud->setObjectName(QStringLiteral("tableView__Cloud"));
    // A click on a header sorts the rows of the model itself, so saveConfig writes the fields in
    // the order shown.
    tableView__Cloud->setSortingEnabled(true);
    verticalLayout->addWidget(tableView__Cloud);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    label = new QLabel(tr("备注: 未启用的字段不需要设置输入列,需要设置默认值字段"), frameBg);
    label->setObjectName(QStringLiteral("label"));
    label->setStyleSheet(QStringLiteral("background-color:transparent;"));
    horizontalLayout_2->addWidget(label);
    verticalLayout->addLayout(horizontalLayout_2);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    btnSubmit = new QPushButton(tr("确定"), frameBg);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    btnCancel = new QPushButton(tr("取消"), frameBg);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout->addWidget(btnSubmit);
    horizontalLayout->addWidget(btnCancel);
    verticalLayout->addLayout(horizontalLayout);
}

void ExcelModelEdit::setUpTable()
{
    // The dialog owns the model as its parent, and the shared pointer only schedules a deletion.
    // The model therefore still exists while the dialog's base hides the table; after that it goes
    // with the dialog's other children.
    m_model = QSharedPointer<QStandardItemModel>(new QStandardItemModel(this), &QObject::deleteLater);
    m_model->setHorizontalHeaderLabels({tr("字段"), tr("输入列"), tr("默认值")});
    // The header has no sections until a model is set, so the column widths below have to follow
    // this call.
    tableView__Cloud->setModel(m_model.data());
    // The view does not take ownership of a delegate, hence the view as its parent.
    tableView__Cloud->setItemDelegateForColumn(0, new ReadOnlyDelegate(tableView__Cloud));
    tableView__Cloud->verticalHeader()->hide();
    QHeaderView *header = tableView__Cloud->horizontalHeader();
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    tableView__Cloud->setColumnWidth(0, 160);
    tableView__Cloud->setColumnWidth(1, 160);

    // A child of the header in no layout, so nothing positions it but placeSelectAllBox, which is
    // connected below to what can shift the first column: header geometry, section widths and
    // horizontal scrolling.
    m_selectAll = new QCheckBox(header);
    m_selectAll->setObjectName(QStringLiteral("selectAllBox"));
    m_selectAll->setFixedWidth(16);
    m_selectAll->setProperty("isSelectAll", true);
    m_selectAll->setChecked(false);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &ExcelModelEdit::selectAllChanged);
    connect(header, &QHeaderView::geometriesChanged, this, &ExcelModelEdit::placeSelectAllBox);
    connect(header, &QHeaderView::sectionResized, this, &ExcelModelEdit::placeSelectAllBox);
    connect(tableView__Cloud->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ExcelModelEdit::placeSelectAllBox);
    // Connected before loadConfig runs, which is why loadConfig blocks the model's signals.
    connect(m_model.data(), &QStandardItemModel::itemChanged, this, &ExcelModelEdit::electronicSawChanged);
    placeSelectAllBox();
}

void ExcelModelEdit::placeSelectAllBox()
{
    // sectionPosition does not take scrolling into account, so the box would float over another
    // column once the table is scrolled; it is hidden instead.
    if (tableView__Cloud->horizontalScrollBar()->value() != 0) {
        m_selectAll->hide();
        return;
    }
    QHeaderView *header = tableView__Cloud->horizontalHeader();
    // Centred vertically: a header 30 high and a box 20 high give y = 15 - 10 = 5.
    m_selectAll->move(header->sectionPosition(0) + 9, header->height() / 2 - m_selectAll->height() / 2);
    m_selectAll->show();
}

// The last two rows are left alone: of 10 rows, 0 to 7 follow the box, and with two rows or fewer
// nothing happens. Each item that changes emits itemChanged, so electronicSawChanged still puts a
// cleared mandatory field back.
void ExcelModelEdit::selectAllChanged(int state)
{
    for (int row = 0; row < m_model->rowCount() - 2; ++row) {
        if (QStandardItem *item = m_model->item(row, 0))
            item->setCheckState(Qt::CheckState(state));
    }
}

void ExcelModelEdit::loadConfig()
{
    const QString path = configPath();
    // The dialog still opens after this message, with an empty table.
    if (!QFile::exists(path)) {
        showMessageBox(this, tr("错误"), tr("表格配置文件%1不存在，请检查！").arg(path));
        return;
    }
    BaseModel root = XmlStream::DeserializeXml(path);
    // Keeps electronicSawChanged from running on loaded values: they are shown as the file has
    // them and judged when edited or saved.
    const QSignalBlocker blocker(m_model.data());
    for (BaseModel &child : root.ChildNodes()) {
        if (child.get_Name() == QLatin1String("ImportFile")) {
            auto *field = new QStandardItem(child.GetProperty(QStringLiteral("FieldName")));
            field->setTextAlignment(Qt::AlignCenter);
            field->setCheckable(true);
            // `Enabled` holds the number of a Qt::CheckState, 2 for checked and 0 for unchecked; a
            // missing or unreadable value becomes 0.
            field->setCheckState(Qt::CheckState(child.GetProperty(QStringLiteral("Enabled")).toInt()));
            auto *column = new QStandardItem(child.GetProperty(QStringLiteral("FieldColum")));
            column->setTextAlignment(Qt::AlignCenter);
            auto *value = new QStandardItem(child.GetProperty(QStringLiteral("DefaultValue")));
            value->setTextAlignment(Qt::AlignCenter);
            m_model->appendRow({field, column, value});
            // An empty or non-numeric column counts as 0 and leaves the maximum as it was.
            m_largestColumn = qMax(m_largestColumn, column->text().toInt());
        } else if (child.get_Name() == QLatin1String("RowConfig")) {
            lineEdit_StartRow->setText(QString::number(child.GetProperty(QStringLiteral("StartRow")).toInt()));
            const QString total = child.GetProperty(QStringLiteral("TotalColum"));
            // Below 1 the box stays empty, which electronicSawChanged takes as no limit.
            if (total.toInt() >= 1)
                lineEdit_TotalColum->setText(total);
        }
    }
}

void ExcelModelEdit::electronicSawChanged(QStandardItem *item)
{
    // An emptied cell is accepted without any check, so a column can always be cleared.
    if (!item || item->text().isEmpty())
        return;
    // The corrections below change the item, which would otherwise emit itemChanged and enter this
    // slot again.
    const QSignalBlocker blocker(m_model.data());
    if (item->column() == 0) {
        // These two fields cannot be switched off; the check mark is put back after the message.
        if (item->checkState() == Qt::Unchecked
            && (item->text() == QStringLiteral("订单编号") || item->text() == QStringLiteral("类型"))) {
            showMessageBox(this, tr("取消失败"), tr("订单编号和类型是必选项，不能取消!"));
            item->setCheckState(Qt::Checked);
        }
    } else if (item->column() == 1) {
        const int endColumn = lineEdit_TotalColum->text().toInt();
        bool ok = false;
        const int value = columnNumber(item->text(), &ok);
        // An end column of 10 refuses 12 and accepts 10; an empty or unreadable end column reads
        // as 0 and sets no limit.
        if (endColumn > 0 && ok && endColumn < value) {
            showMessageBox(this, tr("设置失败"), tr("输入的列大于设置的总列数,不能进行设置!"));
            item->setText(QString());
        } else if (ok && value > 0) {
            m_largestColumn = qMax(m_largestColumn, value);
            // Compares with every other row, enabled or not. On a clash the cell just edited is
            // emptied and the older entry keeps its column.
            for (int row = 0; row < m_model->rowCount(); ++row) {
                const QStandardItem *other = m_model->item(row, 1);
                if (!other || row == item->row())
                    continue;
                bool otherOk = false;
                if (columnNumber(other->text(), &otherOk) == value && otherOk) {
                    showMessageBox(this, tr("错误"), tr("列已存在,设置失败!"));
                    item->setText(QString());
                    break;
                }
            }
        } else {
            // Reached by text that is no number, by 0 and by negative numbers.
            showMessageBox(this, tr("设置失败"), tr("输入的列应该为大于零的正整数!"));
            item->setText(QString());
        }
    }
    // The view repaints the cells changed while the model's signals were blocked.
    tableView__Cloud->viewport()->update();
}

// Every check comes before the first change to the file, so a refusal leaves it as it was. Returns
// true only once the file is written.
bool ExcelModelEdit::saveConfig()
{
    const QString path = configPath();
    if (!QFile::exists(path)) {
        showMessageBox(this, tr("错误"), tr("导入表格配置文件%1不存在，请检查！").arg(path));
        return false;
    }
    const QString total = lineEdit_TotalColum->text();
    // With 9 as the largest column, 8 is refused and 9 passes; an empty, zero or non-numeric end
    // column is let through as no limit.
    if (!total.isEmpty() && total.toInt() > 0 && total.toInt() < m_largestColumn) {
        showMessageBox(this, tr("结束列设置错误"),
                       tr("结束列应该大于或者等于输入列中最大的列:%1!").arg(m_largestColumn));
        return false;
    }
    // What the import would refuse is not saved.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *field = m_model->item(row, 0);
        int column = -1;
        QString error;
        // Only a field with state 2 needs a valid column, so unchecked rows may leave theirs
        // empty. The parsed column is not used here, only the verdict and its message.
        if (!CImportExcelFile::checkField(field->text(), QString::number(int(field->checkState())),
                                          m_model->item(row, 1)->text(), &column, &error)) {
            showMessageBox(this, tr("错误"), error);
            return false;
        }
    }
    // Starts from the root the file already has. An empty name means nothing could be read; a new
    // root is then made, because the importer refuses a file whose root has no name.
    BaseModel root = XmlStream::DeserializeXml(path);
    if (root.get_Name().isEmpty())
        root = BaseModel(QStringLiteral("Root"));
    root.ClearChildren();

    BaseModel rowConfig(QStringLiteral("RowConfig"));
    // Saved as typed. The importer treats 0, 1 or text that is no number as the first row, while 3
    // skips two rows.
    rowConfig.SetProperty(QStringLiteral("StartRow"), lineEdit_StartRow->text().trimmed());
    rowConfig.SetProperty(QStringLiteral("EndRow"), QString());
    rowConfig.SetProperty(QStringLiteral("TotalColum"), total.trimmed());
    root.AddChild(rowConfig);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        BaseModel entry(QStringLiteral("ImportFile"));
        const QStandardItem *field = m_model->item(row, 0);
        entry.SetProperty(QStringLiteral("Enabled"), QString::number(int(field->checkState())));
        entry.SetProperty(QStringLiteral("FieldName"), field->text());
        // Stored counting from 1, as typed; the importer trims it and subtracts 1, so "05" means
        // index 4.
        entry.SetProperty(QStringLiteral("FieldColum"), m_model->item(row, 1)->text());
        // The importer uses the default only for a field that is not enabled; an enabled one takes
        // its value from the column.
        entry.SetProperty(QStringLiteral("DefaultValue"), m_model->item(row, 2)->text());
        root.AddChild(entry);
    }
    QString error;
    if (!XmlStream::SerializeXml(root, path, true, &error)) {
        // The dialog and the old file stay; the operator learns where and why.
        showMessageBox(this, tr("错误"), tr("保存表格配置文件%1失败：%2").arg(path, error));
        return false;
    }
    return true;
}
