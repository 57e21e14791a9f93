/*
 * Builds and runs the dialog that asks for a storage location's name and for how many to add. The
 * shelf letter, the number and the serial feed composeName(), which rewrites the name field
 * whenever one of them changes; the operator can also type into that field directly. confirm()
 * reads the name from that field alone, checks it against existingNames and leaves the answer in
 * configName and storeCount. existingNames therefore has to be filled before the operator
 * confirms, and the two results count only once the dialog was accepted.
 */
#include "AddConfigName.h"

#include "VelmorMessageBox.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The object name lets style sheets and findChild() address the label; the parent owns it.
QLabel *namedLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

AddConfigName::AddConfigName(QWidget *parent, QString name)
    : MyDialog(parent)
{
    // Comes first: it creates the title layout, the frame and the button used by the next two
    // calls. It also fills the combo boxes while nothing is connected, since adding the first item
    // already changes the current index and would overwrite the proposed name.
    setupForm();
    initTitleBar(m_titleLayout, frameBg, false);
    setDefaultButton(btnSubmit);

    lineEdit_ConfigName->setText(name);
    // Set before the serial is connected: the proposed name stays until the operator changes something.
    lineEdit_third->setText(QStringLiteral("001"));
    // Stays empty until confirm() takes a name, so it is also empty after a cancel.
    configName.clear();

    connect(btnSubmit, &QPushButton::clicked, this, &AddConfigName::confirm);
    // The signal and the slot are both overloaded; QOverload picks the version that passes an int.
    connect(combo_first, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            QOverload<int>::of(&AddConfigName::combo_X_IndexChanged));
    connect(combo_second, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            QOverload<int>::of(&AddConfigName::combo_X_IndexChanged));
    connect(lineEdit_third, &QLineEdit::textChanged, this,
            QOverload<QString>::of(&AddConfigName::combo_X_IndexChanged));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Nothing to delete by hand: the widgets belong to their Qt parents.
AddConfigName::~AddConfigName() = default;

// In the storage group, grid row 0 holds the captions, row 1 the inputs with their separators, and
// row 2 the complete name. Widgets that other methods use are kept in members, the rest are
// reachable only through their parents.
void AddConfigName::setupForm()
{
    setObjectName(QStringLiteral("AddConfigName"));
    setWindowTitle(tr("新增仓位"));
    resize(669, 319);

    auto *outer = new QGridLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    frameBg = new QFrame(this);
    frameBg->setObjectName(QStringLiteral("frameBg"));
    frameBg->setFrameShape(QFrame::StyledPanel);
    frameBg->setFrameShadow(QFrame::Raised);
    outer->addWidget(frameBg, 0, 0);

    auto *column = new QVBoxLayout(frameBg);
    column->setSpacing(6);
    column->setContentsMargins(11, 11, 11, 11);
    m_titleLayout = new QHBoxLayout();
    m_titleLayout->setObjectName(QStringLiteral("m_titleLayout"));
    column->addLayout(m_titleLayout);
    column->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *countRow = new QHBoxLayout();
    countRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_4 = namedLabel(QStringLiteral("label_4"), tr("增加仓位数量"), frameBg);
    countRow->addWidget(label_4);
    combo_storeCount = new QComboBox(frameBg);
    combo_storeCount->setObjectName(QStringLiteral("combo_storeCount"));
    // The texts must stay plain numbers, in translations too: confirm() turns the chosen one into
    // storeCount with toInt(), which gives 0 for anything else.
    for (int n = 1; n <= 10; ++n)
        combo_storeCount->addItem(tr(qPrintable(QString::number(n))));
    combo_storeCount->addItem(tr("15"));
    combo_storeCount->addItem(tr("20"));
    countRow->addWidget(combo_storeCount);
    column->addLayout(countRow);

    groubox_storage = new QGroupBox(frameBg);
    groubox_storage->setObjectName(QStringLiteral("groubox_storage"));
    auto *grid = new QGridLayout(groubox_storage);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->addWidget(namedLabel(QStringLiteral("label_13"), QString(), groubox_storage), 0, 0);
    QLabel *title = namedLabel(QStringLiteral("label"), tr("仓位名称"), groubox_storage);
    QFont bold = title->font();
    bold.setPointSize(14);
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("background-color:transparent;"));
    grid->addWidget(title, 1, 0);

    QLabel *shelf = namedLabel(QStringLiteral("label_5"), tr("货架"), groubox_storage);
    shelf->setMaximumWidth(50);
    grid->addWidget(shelf, 0, 1);
    combo_first = new QComboBox(groubox_storage);
    combo_first->setObjectName(QStringLiteral("combo_first"));
    combo_first->setMaximumWidth(50);
    // tr() needs a terminated string, so each letter is wrapped in a QByteArray of length 1.
    for (char c = 'A'; c <= 'Z'; ++c)
        combo_first->addItem(tr(QByteArray(1, c).constData()));
    grid->addWidget(combo_first, 1, 1);

    grid->addWidget(namedLabel(QStringLiteral("label_11"), QString(), groubox_storage), 0, 2);
    grid->addWidget(namedLabel(QStringLiteral("label_2"), tr("区"), groubox_storage), 1, 2);

    QLabel *number = namedLabel(QStringLiteral("label_6"), tr("编号"), groubox_storage);
    number->setMaximumWidth(65);
    grid->addWidget(number, 0, 3);
    combo_second = new QComboBox(groubox_storage);
    combo_second->setObjectName(QStringLiteral("combo_second"));
    combo_second->setMaximumWidth(65);
    // Padded with zeros to two digits: 3 is listed as 03, 21 stays 21. The text goes into the name
    // as listed.
    for (int n = 1; n <= 21; ++n)
        combo_second->addItem(tr(qPrintable(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')))));
    grid->addWidget(combo_second, 1, 3);

    grid->addWidget(namedLabel(QStringLiteral("label_12"), QString(), groubox_storage), 0, 4);
    grid->addWidget(namedLabel(QStringLiteral("label_3"), tr("-"), groubox_storage), 1, 4);

    grid->addWidget(namedLabel(QStringLiteral("label_7"), tr("序号"), groubox_storage), 0, 5);
    // Has no validator, so the serial may be any text, or none.
    lineEdit_third = new QLineEdit(groubox_storage);
    lineEdit_third->setObjectName(QStringLiteral("lineEdit_third"));
    grid->addWidget(lineEdit_third, 1, 5);

    lineEdit_ConfigName = new QLineEdit(groubox_storage);
    lineEdit_ConfigName->setObjectName(QStringLiteral("lineEdit_ConfigName"));
    lineEdit_ConfigName->setPlaceholderText(tr("请输入名称"));
    lineEdit_ConfigName->setMinimumSize(86, 30);
    // Spans columns 1 to 5, below all the parts it is composed from.
    grid->addWidget(lineEdit_ConfigName, 2, 1, 1, 5);
    column->addWidget(groubox_storage);

    // Together with the spacer under the title, shares the spare height and keeps the group
    // between them.
    column->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnSubmit = new QPushButton(tr("确定"), frameBg);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    btnSubmit->setMinimumSize(80, 24);
    buttons->addWidget(btnSubmit);
    btnCancel = new QPushButton(tr("取消"), frameBg);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
}

// Two overloads, as the combo boxes send an index and the serial field its text. Both ignore the
// argument, because composeName() reads all three inputs afresh.
void AddConfigName::combo_X_IndexChanged(int)
{
    composeName();
}

void AddConfigName::combo_X_IndexChanged(QString)
{
    composeName();
}

// Shelf A, number 03 and serial " 001 " give A区03-001; an empty serial leaves A区03-. Whatever was
// typed into the name field before is replaced.
void AddConfigName::composeName()
{
    const QString serial = lineEdit_third->text().trimmed();
    // The three values go into one arg() call, which replaces all markers in a single pass: a
    // serial containing %1 is not substituted again.
    lineEdit_ConfigName->setText(tr("%1区%2-%3").arg(combo_first->currentText(), combo_second->currentText(), serial));
}

// On a refused name it shows a message and returns, so the dialog stays open with the input kept.
void AddConfigName::confirm()
{
    const QString name = lineEdit_ConfigName->text();
    // Trimmed for this test only: a name of mere spaces is refused, while spaces around a real
    // name are kept.
    if (name.trimmed().isEmpty()) {
        showMessageBox(this, tr("提示"), tr("请输入名称!"));
        return;
    }
    // Compared as typed: the locations are stored under the exact text.
    if (existingNames.contains(name)) {
        showMessageBox(this, tr("错误"), tr("存在相同名称!"));
        return;
    }
    // Both results are set before accept(), which closes the dialog and lets the caller go on to
    // read them.
    configName = name;
    storeCount = combo_storeCount->currentText().toInt();
    accept();
}
