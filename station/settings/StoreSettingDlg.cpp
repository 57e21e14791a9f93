/*
 * Shows the station's locations in one table: the rows from the StorageArea groups come first and
 * are locked, and the StoreInfo rows after them can be added, edited, deleted and made the
 * default. The table is the working copy. What the user changes there is copied back into m_rows,
 * and Save builds the file entries from m_rows. Table row, key in m_rows and m_readOnlyRows have
 * to agree, because a row's position alone tells whether it is locked. Code that changes the table
 * itself blocks its signals, so cellChanged stands for edits by the user.
 */
#include "StoreSettingDlg.h"

#include "LocalConfig.h"
#include "SettingsWrite.h"
#include "StorageLocations.h"
#include "ToastTipWidget.h"
#include "VelmorMessageBox.h"

#include "CommonConfig.h"
#include "SettingManager.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpacerItem>
#include <QTableWidget>

#include <algorithm>

namespace {

// Both constants are matched with contains(), so a group counts by having the word anywhere in its
// name. Save also puts its row number behind storeInfo to form the group name.
const QLatin1String storeInfo("StoreInfo");
const QLatin1String storageArea("StorageArea");

// The number at the end of a group name, as a sort key: "StoreInfo10" gives 10. A name without
// digits at its end gives 0, and so does a number too large for int, because toInt() returns 0 on
// failure.
int groupNumber(const QString &group)
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch m = digits.match(group);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// White space at an end or control characters make a cell look like another one.
bool isOddCell(const QString &text)
{
    // Covers the empty cell, the blank cell and text such as "A " whose outer white space can't be
    // seen in the table.
    if (text.trimmed().isEmpty() || text.trimmed() != text)
        return true;
    // Catches invisible characters inside the text, which trimmed() leaves in place; a zero-width
    // space, for instance, is in the Other_Format category.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

// The object name is more than a label: connectSlotsByName() finds the on_<name>_clicked slot by
// it, so a renamed button loses its action.
QPushButton *iconButton(QWidget *parent, const char *objectName, const QString &icon)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(52, 16);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setIcon(QIcon(icon));
    button->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    return button;
}

} // namespace

// Builds the widgets, connects the slots and only then loads the rows. When the file can't be read
// or has no groups, the table stays empty and the dialog still opens.
StoreSettingDlg::StoreSettingDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("仓库设置"));
    resize(663, 460);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);

    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    outer->addWidget(widget, 0, 0);
    auto *grid = new QGridLayout(widget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    auto *top = new QHBoxLayout();
    top->setSpacing(6);
    top->addWidget(iconButton(widget, "btnStoreNew", QStringLiteral(":/MainWidget/Resources/icon_plus_normal.png")));
    top->addWidget(iconButton(widget, "btnStoreDelete", QStringLiteral(":/MainWidget/Resources/icon_del_normal.png")));
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(top, 0, 0);

    m_table = new QTableWidget(0, 5, widget);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("序号"), tr("仓库"), tr("货架"), tr("仓位"), tr("默认仓库")});
    m_table->verticalHeader()->hide();
    // This call sets the mode of all columns, so the stretch for column 3 has to be set after it.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(1, 150);
    m_table->setColumnWidth(4, 60);
    m_table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    grid->addWidget(m_table, 1, 0);

    auto *bottom = new QHBoxLayout();
    bottom->setSpacing(6);
    bottom->addStretch();
    QFont buttonFont = font();
    buttonFont.setPointSize(11);
    auto *save = new QPushButton(tr("保存"), widget);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setFixedSize(86, 30);
    save->setFont(buttonFont);
    save->setStyleSheet(QStringLiteral("color:white;background:#178FFF;border:1px solid #178FFF;border-radius:4px;"));
    auto *close = new QPushButton(tr("关闭"), widget);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(86, 30);
    close->setFont(buttonFont);
    close->setStyleSheet(QStringLiteral("border:1px solid gray;border-radius:4px;background:white;"));
    bottom->addWidget(save);
    bottom->addWidget(close);
    grid->addLayout(bottom, 2, 0);

    // Has to run after the buttons exist and carry their names, since it looks through the
    // children present at this moment.
    QMetaObject::connectSlotsByName(this);
    connect(m_table, &QTableWidget::cellChanged, this, &StoreSettingDlg::slot_cellChanged);
    // Keys are table columns; checkRows() takes the column name for its warning from here, so the
    // map is filled before the first check.
    m_columnNames = {{1, QStringLiteral("仓库")}, {2, QStringLiteral("货架")}, {3, QStringLiteral("仓位")}};

    if (loadStoreInfo()) {
        fillTable();
        // Stored rows can already be blank or duplicated, in which case the warning appears while
        // the dialog is being opened. The result isn't used, and the rows stay in the table to be
        // corrected.
        checkRows();
    }
}

StoreSettingDlg::~StoreSettingDlg() = default;

// Fills m_rows with consecutive keys from 0, which become the table rows. StorageArea rows are
// inserted while the groups are read; StoreInfo groups are only collected and added afterwards,
// which keeps the locked rows in front whatever the order of the groups.
bool StoreSettingDlg::loadStoreInfo()
{
    m_rows.clear();
    m_readOnlyRows = 0;
    const auto file = userConfigFile(CommonConfig::instance()->getUserCfgPath());
    const std::unique_ptr<QSettings> settings = file->reader();
    if (!settings)
        return false;
    const QStringList groups = settings->childGroups();
    static const QRegularExpression location(QStringLiteral("^[A-Z]区[0-9]{2}-"));
    int i = 0;
    QStringList stored;
    for (const QString &group : groups) {
        if (group.contains(storageArea)) {
            const QString name = settings->value(group + QStringLiteral("/storageName")).toString();
            // Splits a name such as "A区01-009" into warehouse "A", shelf "01" and location "009";
            // the match ends at 5, just behind the "-". Names of another form are skipped and take
            // no row number.
            const QRegularExpressionMatch m = location.match(name);
            if (!m.hasMatch())
                continue;
            StoreRow row;
            row.wareHouse = name.left(1);
            row.storage = name.mid(2, 2);
            row.freight = name.mid(m.capturedEnd());
            // The first location of the storage table is marked as default; its group isn't asked
            // for a flag.
            row.isDefault = i == 0;
            m_rows.insert(i++, row);
            ++m_readOnlyRows;
        } else if (group.contains(storeInfo)) {
            stored.append(group);
        }
    }
    // In the order they were written: StoreInfo2 before StoreInfo10.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const QString &a, const QString &b) { return groupNumber(a) < groupNumber(b); });
    for (const QString &group : qAsConst(stored)) {
        settings->beginGroup(group);
        StoreRow row;
        row.wareHouse = settings->value(QStringLiteral("wareHouse")).toString();
        row.storage = settings->value(QStringLiteral("storage")).toString();
        row.freight = settings->value(QStringLiteral("freight")).toString();
        row.isDefault = settings->value(QStringLiteral("isDefault")).toBool();
        settings->endGroup();
        m_rows.insert(i++, row);
    }
    // True for a file with any group at all, even if none of them is a location.
    return !groups.isEmpty();
}

// Adds one row at the end of the table. Callers block the table's signals, because each setItem()
// would otherwise report a change while the row is still incomplete.
void StoreSettingDlg::appendRow(const StoreRow &data, bool readOnly)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto *radio = new QRadioButton();
    radio->setChecked(data.isDefault);
    radio->setEnabled(!readOnly);
    // clicked comes from the user and not from setChecked(), so the slot can set the radios
    // without calling itself.
    connect(radio, &QRadioButton::clicked, this, &StoreSettingDlg::on_defaultStore_changed);
    auto *number = new QTableWidgetItem(QString::number(row + 1));
    number->setFlags(readOnly ? Qt::ItemIsEditable : (number->flags() & ~Qt::ItemIsEditable));
    m_table->setItem(row, 0, number);
    const QString texts[3] = {data.wareHouse, data.storage, data.freight};
    for (int c = 0; c < 3; ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        // Locked cells can still be selected, so the current row may be a locked one; deleting
        // checks for that itself.
        if (readOnly)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(row, c + 1, item);
    }
    auto *holder = new QTableWidgetItem();
    holder->setTextAlignment(Qt::AlignCenter);
    m_table->setItem(row, 4, holder);
    m_table->setCellWidget(row, 4, radio);
}

// Holds as long as the locked rows stay at the top: new rows go to the end and locked rows can't
// be deleted, so m_readOnlyRows needs no update after loading.
bool StoreSettingDlg::isReadOnlyRow(int row) const
{
    return row >= 0 && row < m_readOnlyRows;
}

void StoreSettingDlg::fillTable()
{
    // cellChanged is already connected here. Without the blocker the first setItem() would start
    // checkRows(), which reads cells that have no item yet.
    const QSignalBlocker blocker(m_table);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        appendRow(it.value(), isReadOnlyRow(it.key()));
}

// Stops at the first fault, so the user gets one message at a time. Locked rows are checked too,
// which means an own row may not repeat a location of the storage table.
bool StoreSettingDlg::checkRows()
{
    const int rows = m_table->rowCount();
    for (int a = 0; a < rows; ++a) {
        for (int c = 1; c <= 3; ++c) {
            if (isOddCell(m_table->item(a, c)->text())) {
                showMessageBox(this, tr("警告"), tr("第%1行%2不能为空！").arg(a + 1).arg(m_columnNames.value(c)));
                return false;
            }
        }
        // Compares each row with the later ones only, so a pair is seen once. Rows are the same
        // when all three texts are equal; the numbers in the message count from 1 as in the first
        // column.
        for (int i = a + 1; i < rows; ++i) {
            bool same = true;
            for (int c = 1; c <= 3 && same; ++c)
                same = m_table->item(i, c)->text() == m_table->item(a, c)->text();
            if (same) {
                showMessageBox(this, tr("警告"), tr("仓位%1和仓位%2信息重复").arg(a + 1).arg(i + 1));
                return false;
            }
        }
    }
    return true;
}

// Rebuilds m_rows from nothing, so the keys have no gaps after a deletion and match the table rows
// again. The cells of columns 1 to 3 must all have items.
void StoreSettingDlg::readRowsFromTable()
{
    m_rows.clear();
    for (int i = 0; i < m_table->rowCount(); ++i) {
        StoreRow row;
        row.wareHouse = m_table->item(i, 1)->text();
        row.storage = m_table->item(i, 2)->text();
        row.freight = m_table->item(i, 3)->text();
        auto *radio = qobject_cast<QRadioButton *>(m_table->cellWidget(i, 4));
        row.isDefault = radio && radio->isChecked();
        m_rows.insert(i, row);
    }
}

void StoreSettingDlg::on_btnStoreNew_clicked()
{
    const int n = m_table->rowCount();
    StoreRow row;
    // Two digits with a leading zero: with 4 rows present the new one gets "05货架" and "05".
    const QString number = QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0'));
    row.wareHouse = QStringLiteral("A仓库");
    row.storage = number + QStringLiteral("货架");
    row.freight = number;
    // Only the first row of an empty table starts as the default, so a new row doesn't take the
    // mark from another one.
    row.isDefault = n == 0;
    {
        const QSignalBlocker blocker(m_table);
        appendRow(row, false);
        // A new row's number can be selected, not edited.
        m_table->item(n, 0)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    readRowsFromTable();
}

void StoreSettingDlg::on_btnStoreDelete_clicked()
{
    // currentRow() is -1 when no cell is current.
    const int r = m_table->currentRow();
    if (r < 0 || isReadOnlyRow(r))
        return;
    if (showMessageBox(this, tr("询问？"), tr("请确认是否删除？"), 0x400, 0, true) != VelmorMessageBox::OkCode)
        return;
    {
        const QSignalBlocker blocker(m_table);
        auto *radio = qobject_cast<QRadioButton *>(m_table->cellWidget(r, 4));
        const bool wasDefault = radio && radio->isChecked();
        // Row j shows j + 1 and moves up by one, so it gets j. Deleting row 1 of four turns the
        // numbers 3 and 4 below it into 2 and 3.
        for (int j = r + 1; j < m_table->rowCount(); ++j)
            m_table->item(j, 0)->setText(QString::number(j));
        // Read before removeRow(), which destroys the items. The three texts go into one arg()
        // call, so a "%1" typed in a cell isn't taken for a placeholder.
        const QString removed = QStringLiteral("仓库:%1 货架:%2 仓位:%3 ")
                                    .arg(m_table->item(r, 1)->text(), m_table->item(r, 2)->text(), m_table->item(r, 3)->text());
        m_table->removeRow(r);
        // Passes the default mark on to the first row, so deleting the default row doesn't leave
        // the remaining rows without one.
        if (wasDefault && m_table->rowCount() > 0) {
            if (auto *first = qobject_cast<QRadioButton *>(m_table->cellWidget(0, 4)))
                first->setChecked(true);
        }
        qDebug().noquote() << removed + QStringLiteral("删除成功。");
    }
    showToast(this, QStringLiteral("成功"), QStringLiteral("删除成功！"));
    readRowsFromTable();
}

void StoreSettingDlg::on_defaultStore_changed(bool)
{
    // The row of the radio that was clicked, whichever row is current.
    int r = -1;
    for (int i = 0; i < m_table->rowCount(); ++i) {
        if (m_table->cellWidget(i, 4) == sender())
            r = i;
    }
    if (r < 0)
        return;
    {
        const QSignalBlocker blocker(m_table);
        for (int i = 0; i < m_table->rowCount(); ++i) {
            if (auto *radio = qobject_cast<QRadioButton *>(m_table->cellWidget(i, 4)))
                radio->setChecked(i == r);
        }
    }
    readRowsFromTable();
}

void StoreSettingDlg::slot_cellChanged(int, int col)
{
    if (col < 1 || col > 3)
        return;
    // The result is ignored on purpose of the order: the row is copied even when the check warned,
    // so m_rows follows the table. Save repeats the check and stops there.
    checkRows();
    readRowsFromTable();
}

void StoreSettingDlg::on_btnSave_clicked()
{
    if (!checkRows())
        return;
    readRowsFromTable();
    const auto file = userConfigFile(CommonConfig::instance()->getUserCfgPath());
    const std::unique_ptr<QSettings> settings = file->reader();
    QVector<SettingManager::Entry> entries;
    if (settings) {
        for (const QString &group : settings->childGroups()) {
            // Entries with the group name alone go in front of the new values. Rows are numbered
            // anew below, so after going from three rows to two, StoreInfo3 gets this entry and no
            // values.
            if (group.contains(storeInfo))
                entries.append({group, QString(), QVariant()});
        }
    }
    // The storage table's locations stay in their own groups.
    int k = 1;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (isReadOnlyRow(it.key()))
            continue;
        // k counts written rows only: with three locked rows, table row 4 becomes StoreInfo1.
        const QString group = storeInfo + QString::number(k++);
        entries.append({group, QStringLiteral("wareHouse"), it->wareHouse});
        entries.append({group, QStringLiteral("storage"), it->storage});
        entries.append({group, QStringLiteral("freight"), it->freight});
        entries.append({group, QStringLiteral("isDefault"), it->isDefault});
    }
    QString error = settingsTextFault(file->settingPath());
    // Without a reader setValues() isn't called, and error keeps the text from settingsTextFault()
    // for the message. The signal and the toast follow only after a successful write.
    if (!settings || !file->setValues(entries, true, &error)) {
        showSettingsNotWritten(this, file->settingPath(), error);
        return;
    }
    showToast(this, QStringLiteral("成功"), QStringLiteral("保存成功！"));
    emit sig_defaultStoreChanged();
}

void StoreSettingDlg::on_btnClose_clicked()
{
    close();
}
