/*
 * Shows the editable items of a label in a list and writes changes to the chosen one back at once.
 * Picking a row runs showItem, which fills the editors; a change in an editor runs one of the
 * apply methods, which update the entry in m_items and the XML element behind it. m_loading keeps
 * these two directions apart. Saving itself is left to the function given to setSaver.
 */
#include "DesignerDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace LimeReport {

namespace {

QDoubleSpinBox *millimetres(QWidget *parent, const QString &name)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, 2000);
    // One decimal matches the template's unit of a tenth of a millimetre, so a typed value is not
    // rounded again when it is written.
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

QString describe(const TemplateItem &item)
{
    // An image has no text of its own to show, so its table and field stand in; other items show
    // the first 40 characters of their content.
    const QString what = item.kind == TemplateItem::Image ? item.datasource + QLatin1Char('.') + item.field
                                                          : item.content;
    return QStringLiteral("%1 (%2): %3").arg(item.name, item.className, what.left(40));
}

} // namespace

DesignerDialog::DesignerDialog(LabelTemplate &tpl, const QStringList &fields, const QString &path, QWidget *parent)
    : QDialog(parent)
    , m_tpl(tpl)
    , m_items(tpl.editableItems())
    , m_path(path)
{
    setObjectName(QStringLiteral("LabelDesigner"));
    setWindowTitle(tr("Label designer - %1").arg(path));
    auto *layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("items"));
    for (const TemplateItem &item : qAsConst(m_items))
        m_list->addItem(describe(item));
    layout->addWidget(m_list, 1);

    auto *form = new QFormLayout;
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    form->addRow(tr("Text"), m_text);
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("field"));
    // The empty entry at index 0 stands for "no field"; applyField ignores it because it has no
    // dot.
    m_field->addItem(QString());
    m_field->addItems(fields);
    form->addRow(tr("Field"), m_field);
    m_x = millimetres(this, QStringLiteral("x"));
    m_y = millimetres(this, QStringLiteral("y"));
    m_width = millimetres(this, QStringLiteral("width"));
    m_height = millimetres(this, QStringLiteral("height"));
    form->addRow(tr("Left"), m_x);
    form->addRow(tr("Top"), m_y);
    form->addRow(tr("Width"), m_width);
    form->addRow(tr("Height"), m_height);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("save"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("close"));
    form->addRow(buttons);
    layout->addLayout(form, 2);

    connect(m_list, &QListWidget::currentRowChanged, this, &DesignerDialog::showItem);
    connect(m_text, &QPlainTextEdit::textChanged, this, &DesignerDialog::applyText);
    // activated comes from the user's choice and not from setCurrentIndex, and it comes again when
    // the same field is picked twice, so one field can be inserted repeatedly.
    connect(m_field, QOverload<int>::of(&QComboBox::activated), this, &DesignerDialog::applyField);
    for (QDoubleSpinBox *box : {m_x, m_y, m_width, m_height})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &DesignerDialog::applyGeometry);
    connect(buttons->button(QDialogButtonBox::Save), &QPushButton::clicked, this, &DesignerDialog::save);
    // Close does not take edits back: they are already in the template, just not saved.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Starts with the editors disabled, which is how they stay for a label without items.
    // Otherwise selecting row 0 calls showItem through the connection made above.
    showItem(-1);
    if (!m_items.isEmpty())
        m_list->setCurrentRow(0);
}

void DesignerDialog::showItem(int row)
{
    const bool valid = row >= 0 && row < m_items.size();
    for (QWidget *w : std::initializer_list<QWidget *>{m_text, m_field, m_x, m_y, m_width, m_height})
        w->setEnabled(valid);
    if (!valid)
        return;
    // Setting a spin box fires applyGeometry. Without this flag, the new x would be stored
    // together with the previous item's y, width and height, and since `item` refers to that same
    // entry, the next lines would load the wrong values.
    m_loading = true;
    const TemplateItem &item = m_items.at(row);
    m_text->setPlainText(item.content);
    m_text->setEnabled(item.kind != TemplateItem::Image);
    m_field->setCurrentIndex(0);
    // The box is not editable, so a field missing from the list leaves the empty entry selected.
    if (item.kind == TemplateItem::Image)
        m_field->setCurrentText(item.datasource + QLatin1Char('.') + item.field);
    m_x->setValue(item.geometry.x());
    m_y->setValue(item.geometry.y());
    m_width->setValue(item.geometry.width());
    m_height->setValue(item.geometry.height());
    m_loading = false;
}

void DesignerDialog::applyText()
{
    const int row = m_list->currentRow();
    if (m_loading || row < 0 || row >= m_items.size())
        return;
    TemplateItem &item = m_items[row];
    item.content = m_text->toPlainText();
    // The element is a handle into the loaded document, so this changes the template itself; the
    // copy in m_items only feeds the editors and the list.
    LabelTemplate::setContent(item.element, item.content);
    m_list->item(row)->setText(describe(item));
}

void DesignerDialog::applyField()
{
    const int row = m_list->currentRow();
    const QString chosen = m_field->currentText();
    // Splits at the first dot: "parts.size.mm" becomes table "parts" and field "size.mm". A name
    // without a dot, or with nothing before it, is ignored.
    const int dot = chosen.indexOf(QLatin1Char('.'));
    if (m_loading || row < 0 || row >= m_items.size() || dot <= 0)
        return;
    TemplateItem &item = m_items[row];
    if (item.kind == TemplateItem::Image) {
        item.datasource = chosen.left(dot);
        item.field = chosen.mid(dot + 1);
        LabelTemplate::setField(item.element, item.datasource, item.field);
        m_list->item(row)->setText(describe(item));
    } else {
        // Text and barcode items take the field where the cursor stands.
        m_text->insertPlainText(QStringLiteral("$D{%1}").arg(chosen));
    }
}

void DesignerDialog::applyGeometry()
{
    const int row = m_list->currentRow();
    if (m_loading || row < 0 || row >= m_items.size())
        return;
    TemplateItem &item = m_items[row];
    item.geometry = QRectF(m_x->value(), m_y->value(), m_width->value(), m_height->value());
    LabelTemplate::setGeometry(item.element, item.geometry);
}

void DesignerDialog::save()
{
    // A missing saver, an empty path and a failed write all end in the same warning. On success
    // the dialog stays open without a message.
    const bool ok = m_saver && !m_path.isEmpty() && m_saver(m_path);
    if (!ok)
        QMessageBox::warning(this, windowTitle(), tr("The template was not saved: %1").arg(m_path));
}

} // namespace LimeReport
