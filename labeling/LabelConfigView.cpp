/*
 * Fills a page of widgets from one machine's label record, compares the two and writes the widgets
 * back on save, as host events arriving in event() ask. The load event has to come first: it fixes
 * the machine name and fetches the shared record that comparing and saving work on; until then
 * both answer false. The machine type, read from the page's property when needed, decides which
 * widgets are shown and which tokens are offered. The buttons mostly pass their work to the host
 * as events on the application object.
 */
#include "LabelConfigView.h"
#include "ui_LabelConfigView.h"

#include "BaseFolder.h"
#include "CMachineType.h"
#include "HostBridge.h"
#include "LabelConfigManager.h"
#include "LabelManager.h"
#include "LabelTemplatePreviewDlg.h"
#include "QStringHelper.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QUrl>

using namespace velmor::labeling;

namespace {

// The record holds QImage::Format values; the combo shows bit depths.
QString shownDepth(int format)
{
    if (format == QImage::Format_Mono)
        return QStringLiteral("1");
    if (format == QImage::Format_RGB888)
        return QStringLiteral("24");
    // Formats other than these two are shown as 8, and storedDepth turns 8 into Format_Grayscale8.
    // A record with a different format therefore becomes grayscale when the page is saved.
    return QStringLiteral("8");
}

int storedDepth(const QString &text)
{
    // Text that is no number gives 0 and so falls through to grayscale.
    const int depth = text.toInt(nullptr, 10);
    if (depth == 1)
        return QImage::Format_Mono;
    if (depth == 24)
        return QImage::Format_RGB888;
    return QImage::Format_Grayscale8;
}

// Keeps the current item when no item has that text.
void selectText(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Corner words are stored untranslated and shown translated.
QString shownCorner(const QString &word)
{
    // The context "QObject" is the one QObject::tr uses. storedCorner depends on this to find the
    // same translation again.
    return QCoreApplication::translate("QObject", word.toUtf8().constData());
}

// These are the words as the record stores them. updateCornerCaptions tests for the same four, so
// a further corner has to be added in both places.
const char *const kCorners[] = {"左上", "右上", "左下", "右下"};

QString storedCorner(const QString &text)
{
    // Translates each stored word and compares, since a translation cannot be turned back
    // directly. Text matching none of them is returned unchanged.
    for (const char *word : kCorners) {
        if (text == QObject::tr(word))
            return QString::fromUtf8(word);
    }
    return text;
}

} // namespace

LabelConfigView::LabelConfigView(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::LabelConfigView>())
{
    ui->setupUi(this);
    // The empty entry gives a record without a printer name something to select. The printers are
    // listed once, when the page is built, so one installed later is not offered by this page.
    ui->cb_labelPrinter->addItem(QString());
    ui->cb_labelPrinter->addItems(LabelManager::getAllPrinterName());
    // Distances are stored as C-locale numbers: "12,5" or letters cannot be typed.
    auto *numbers = new QDoubleValidator(this);
    numbers->setLocale(QLocale::c());
    numbers->setNotation(QDoubleValidator::ScientificNotation);
    for (QLineEdit *input : distanceInputs())
        input->setValidator(numbers);

    connect(ui->btn_LabelDesign, &QPushButton::clicked, this, &LabelConfigView::designLabel);
    connect(ui->btn_YuliaoLabelDesign, &QPushButton::clicked, this, &LabelConfigView::designLeftoverLabel);
    connect(ui->btn_labelFormTemplate, &QPushButton::clicked, this, &LabelConfigView::openFormulaGuide);
    connect(ui->btn_labelTemplates, &QPushButton::clicked, this, &LabelConfigView::openTemplateLibrary);
    // These connections also serve loadConfig: when it selects the stored corner and the combo's
    // text changes, the two captions follow.
    connect(ui->m_lableBasicLW, &QComboBox::currentTextChanged, this,
            [this](const QString &corner) { updateCornerCaptions(corner, ui->m_labelLWBasic1, ui->m_labelLWBasic2); });
    connect(ui->m_lableBasicWL, &QComboBox::currentTextChanged, this,
            [this](const QString &corner) { updateCornerCaptions(corner, ui->m_labelWLBasic1, ui->m_labelWLBasic2); });
    connect(ui->cb_labelToEdge, &QCheckBox::stateChanged, this,
            [this](int state) { enablePlacementInputs(state == Qt::Checked); });
    connect(ui->cb_IsMergeWasteLabel, &QCheckBox::stateChanged, this,
            [this](int state) { ui->btn_YuliaoLabelDesign->setVisible(state == Qt::Unchecked); });
    connect(ui->cb_labelPDF, &QCheckBox::stateChanged, this, [this](int state) {
        // The folder can be edited only for the first machine type; for the others, ticking the
        // box leaves it disabled.
        ui->edit_boardPDFFolder->setEnabled(machineType() == CMachineType::getInstance()->firstLabelType
                                            && state == Qt::Checked);
    });
}

LabelConfigView::~LabelConfigView() = default;

QList<QLineEdit *> LabelConfigView::distanceInputs() const
{
    // The constructor gives these fields their validator and saveConfig checks them as numbers. A
    // new distance field belongs in this list to get both.
    return {ui->m_LineLWBasic1, ui->m_LineLWBasic2, ui->m_LineWLBasic1, ui->m_LineWLBasic2};
}

QString LabelConfigView::machineType() const
{
    return getAppProperty(QStringLiteral("machType"), const_cast<LabelConfigView *>(this));
}

bool LabelConfigView::event(QEvent *event)
{
    switch (int(event->type())) {
    case LoadPageEvent:
        // The name is kept so that saving goes to the machine whose record was loaded, even if the
        // property has changed since.
        m_machDir = getAppProperty(QStringLiteral("machDir"), this);
        loadConfig();
        break;
    case PageModifiedEvent:
        setReturnValue(isModified(), this);
        break;
    case SavePageEvent:
        setReturnValue(saveConfig(), this);
        break;
    default:
        break;
    }
    // Page events go on to the base class as well; the answer has already been stored by then.
    return QWidget::event(event);
}

void LabelConfigView::loadConfig()
{
    const QString type = machineType();
    const CMachineType *types = CMachineType::getInstance();
    const bool first = type == types->firstLabelType;
    const bool third = type == types->thirdLabelType;
    m_labelModel = LabelConfigManager::instance()->get(m_machDir);
    // This refers to the record in the shared cache, not to a copy. Clearing the PDF flag below
    // for the third type is seen at once by everyone holding the record, but reaches the file only
    // with the next save.
    PRODENTITY::LabelModel &record = *m_labelModel;

    selectText(ui->m_lableFormat, record.get_LableFormat());
    ui->m_labelResolution->setValue(record.LabelResolution);
    // Panel saws write no per-board PDF files.
    if (third)
        record.IsBoardPDF = false;
    ui->cb_labelPDF->setVisible(!third);
    ui->cb_labelPDF->setChecked(record.IsBoardPDF);
    selectText(ui->cb_labelPrinter, record.get_LabelPrinterName());
    ui->m_labelNameFormat->setText(record.get_LabelNameFormat());
    ui->cb_allLabelPDF->setChecked(record.IsAllLabelPDF);
    ui->cb_IsMergeWasteLabel->setChecked(record.IsMergeWasteLabel);
    // Set after the box: its reaction must not show the button for other machine types.
    ui->btn_YuliaoLabelDesign->setVisible((first || type == types->secondLabelType) && !record.IsMergeWasteLabel);
    selectText(ui->m_lableDepthFormat, shownDepth(record.LabelDepthFormat));
    ui->edit_boardPDFFolder->setText(record.get_BoardPDFFolderSetting());

    // The placement group belongs to the first type alone. For the others it is hidden and its
    // widgets are not filled, so loading ends here.
    if (!first) {
        ui->m_wdLabelPosiSetting->hide();
        ui->edit_boardPDFFolder->setEnabled(false);
        return;
    }
    ui->m_wdLabelPosiSetting->show();
    ui->cb_labelAvoid->setChecked(record.IsLabelAvoid);
    ui->cb_labelToEdge->setChecked(record.IsLabelToEdge);
    ui->m_panelLabelToEdgeScript->setText(record.get_PanelLabelFixFromEdgeScript());
    ui->m_oddLabelToEdgeLength->setValue(record.OddLabelToEdgeLength);
    ui->m_oddLabelToEdgeWidth->setValue(record.OddLabelToEdgeWidth);
    selectText(ui->m_lableBasicLW, shownCorner(record.get_LabelDatumLW()));
    ui->m_LineLWBasic1->setText(QStringHelper::DoubleToString(record.LabelDatumLWDistance1));
    ui->m_LineLWBasic2->setText(QStringHelper::DoubleToString(record.LabelDatumLWDistance2));
    selectText(ui->m_lableBasicWL, shownCorner(record.get_LabelDatumWL()));
    ui->m_LineWLBasic1->setText(QStringHelper::DoubleToString(record.LabelDatumWLDistance1));
    ui->m_LineWLBasic2->setText(QStringHelper::DoubleToString(record.LabelDatumWLDistance2));
    // Set explicitly because setChecked emits no signal when the box already has that state. The
    // inputs could otherwise keep the state of the machine loaded before.
    enablePlacementInputs(record.IsLabelToEdge);
    // Same reason: the handler of the PDF box runs only when its state changes.
    ui->edit_boardPDFFolder->setEnabled(record.IsBoardPDF);
}

bool LabelConfigView::isModified() const
{
    // Nothing loaded yet: nothing to save.
    if (!m_labelModel)
        return false;
    const PRODENTITY::LabelModel &record = *m_labelModel;
    if (record.get_LableFormat() != ui->m_lableFormat->currentText() || record.LabelResolution != ui->m_labelResolution->value()
        || record.IsBoardPDF != ui->cb_labelPDF->isChecked() || record.get_LabelPrinterName() != ui->cb_labelPrinter->currentText()
        || record.get_LabelNameFormat() != ui->m_labelNameFormat->text()
        || record.IsAllLabelPDF != ui->cb_allLabelPDF->isChecked()
        || record.IsMergeWasteLabel != ui->cb_IsMergeWasteLabel->isChecked()
        || record.get_BoardPDFFolderSetting() != ui->edit_boardPDFFolder->text())
        return true;
    // The placement widgets are loaded only for the first type. Compared for another type, they
    // would report differences the user never made.
    if (machineType() != CMachineType::getInstance()->firstLabelType)
        return false;
    // Distances are compared as numbers, so "12.50" equals a stored 12.5. Corners are compared in
    // their shown form, since the combo holds translated text.
    return record.IsLabelAvoid != ui->cb_labelAvoid->isChecked() || record.IsLabelToEdge != ui->cb_labelToEdge->isChecked()
        || shownCorner(record.get_LabelDatumLW()) != ui->m_lableBasicLW->currentText()
        || record.LabelDatumLWDistance1 != ui->m_LineLWBasic1->text().toDouble()
        || record.LabelDatumLWDistance2 != ui->m_LineLWBasic2->text().toDouble()
        || shownCorner(record.get_LabelDatumWL()) != ui->m_lableBasicWL->currentText()
        || record.LabelDatumWLDistance1 != ui->m_LineWLBasic1->text().toDouble()
        || record.LabelDatumWLDistance2 != ui->m_LineWLBasic2->text().toDouble();
}

bool LabelConfigView::saveConfig()
{
    // Before the first load there is no record to write into.
    if (!m_labelModel)
        return false;
    // Set from outside the keyboard, a distance can still hold text that is no number.
    for (QLineEdit *input : distanceInputs()) {
        bool number = false;
        input->text().toDouble(&number);
        if (!number) {
            sendAppEvent(MessageEvent, QObject::tr("错误"),
                         QObject::tr("贴标位置距离[%1]不是有效的数字（请用小数点，例如 12.5）。").arg(input->text()));
            return false;
        }
    }
    // The writing starts only after all distances have passed, so a refused page leaves the shared
    // record as it was.
    PRODENTITY::LabelModel &record = *m_labelModel;
    record.set_LableFormat(ui->m_lableFormat->currentText());
    record.LabelResolution = ui->m_labelResolution->value();
    record.IsBoardPDF = ui->cb_labelPDF->isChecked();
    record.set_LabelPrinterName(ui->cb_labelPrinter->currentText());
    record.set_LabelNameFormat(ui->m_labelNameFormat->text());
    record.IsAllLabelPDF = ui->cb_allLabelPDF->isChecked();
    record.IsMergeWasteLabel = ui->cb_IsMergeWasteLabel->isChecked();
    record.set_BoardPDFFolderSetting(ui->edit_boardPDFFolder->text());
    // A combo text of "24" is stored as Format_RGB888, the reverse of what loadConfig showed.
    record.LabelDepthFormat = storedDepth(ui->m_lableDepthFormat->currentText());
    record.IsLabelAvoid = ui->cb_labelAvoid->isChecked();
    record.IsLabelToEdge = ui->cb_labelToEdge->isChecked();
    record.set_PanelLabelFixFromEdgeScript(ui->m_panelLabelToEdgeScript->text());
    record.OddLabelToEdgeLength = ui->m_oddLabelToEdgeLength->value();
    record.OddLabelToEdgeWidth = ui->m_oddLabelToEdgeWidth->value();
    // The corner goes back to its untranslated word, so the file reads the same whatever language
    // the program runs in.
    record.set_LabelDatumLW(storedCorner(ui->m_lableBasicLW->currentText()));
    record.LabelDatumLWDistance1 = ui->m_LineLWBasic1->text().toDouble();
    record.LabelDatumLWDistance2 = ui->m_LineLWBasic2->text().toDouble();
    record.set_LabelDatumWL(storedCorner(ui->m_lableBasicWL->currentText()));
    record.LabelDatumWLDistance1 = ui->m_LineWLBasic1->text().toDouble();
    record.LabelDatumWLDistance2 = ui->m_LineWLBasic2->text().toDouble();
    QString why;
    // The manager writes the record cached under this name, so the values set above must be in
    // that object by now.
    if (!LabelConfigManager::instance()->save(m_machDir, &why)) {
        sendAppEvent(MessageEvent, QObject::tr("错误"), QObject::tr("标签设置保存失败：%1").arg(why));
        return false;
    }
    return true;
}

void LabelConfigView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const CMachineType *types = CMachineType::getInstance();
    const QString type = machineType();
    // Each token pairs a translated caption with the script text to insert, for example "{mater}".
    // The list is rebuilt and sent whenever the page is shown, so it follows the current machine
    // type.
    QJsonArray tokens;
    const auto add = [&tokens](const QString &text, const char *script) {
        tokens.append(QJsonObject{{QStringLiteral("Text"), text}, {QStringLiteral("Script"), QString::fromLatin1(script)}});
    };
    add(tr("材质"), "{mater}");
    add(tr("颜色"), "{color}");
    add(tr("厚度"), "{thick}");
    add(tr("板件ID"), "{ID}");
    add(tr("板件名称"), "{name}");
    add(tr("时间"), "{time:yyyyMMdd}");
    // Tests for "not the third type", so an unknown type gets these tokens too. The third type is
    // offered the six above, the second type sixteen.
    if (type != types->thirdLabelType) {
        add(tr("大板长"), "{length}");
        add(tr("大板宽"), "{width}");
        add(tr("正/反面"), "{face:z,f}");
        add(tr("双工位一/二"), "{station}");
        add(tr("分组序号"), "{no:2}");
        add(tr("自增序号"), "{autono:2}");
        add(tr("大板序号"), "{bno:2}");
        add(tr("双工位序号"), "{sno:3}");
        add(tr("小板开料顺序"), "{machingNo:3}");
        add(tr("批次号"), "{batchno}");
    }
    if (type == types->firstLabelType) {
        add(tr("利用率分组"), "{utilize:50%}");
        add(tr("利用率分组序号"), "{UserateGroupNo}");
        add(tr("贴标顺序"), "{index:2}");
        add(tr("批次号"), "{batchno}");
    }
    const QString help = tr("使用 / 进行目录分层。{mater}：材质；{thick}：厚度；{color}：颜色；{autono:n}：自增序号，用0补到长度n；"
                            "{no:n}：分组序号；{bno:n}：大板序号；{sno:n}：双工位序号；{face:z,f}：正反面，正面z，反面f；"
                            "{station:B1,B2}：双工位，工位一B1，工位二B2；{utilize:50%}：利用率分组)；{UserateGroupNo}：利用率分组序号；"
                            "{index:2}：贴标顺序；");
    // The name format and the PDF folder share tokens and help text. The script field gets an
    // empty list, as it takes a calculation and not a pattern.
    sendAppEvent(EditorHintEvent, static_cast<void *>(ui->m_labelNameFormat), tokens, help);
    sendAppEvent(EditorHintEvent, static_cast<void *>(ui->edit_boardPDFFolder), tokens, help);
    sendAppEvent(EditorHintEvent, static_cast<void *>(ui->m_panelLabelToEdgeScript), QJsonArray(),
                 QStringLiteral("使用panel和cab节点计算，返回result值，格式result[板件ID]=true/false"));
}

void LabelConfigView::designLabel()
{
    // The two-string overload carries the machine type and the machine name here. The name is read
    // from the property, so this works before the page has been loaded.
    sendAppEvent(DesignLabelEvent, machineType(), getAppProperty(QStringLiteral("machDir"), this));
}

void LabelConfigView::designLeftoverLabel()
{
    const CMachineType *types = CMachineType::getInstance();
    const QString type = machineType();
    // The type is tested here regardless of whether the button is visible: for other types the
    // click sends nothing. The event has the same form as in designLabel, with the leftover type
    // in place of the machine's own.
    if (type == types->firstLabelType || type == types->secondLabelType)
        sendAppEvent(DesignLabelEvent, types->leftoverLabelType, getAppProperty(QStringLiteral("machDir"), this));
}

void LabelConfigView::openFormulaGuide()
{
    const QString guide = Velmor::basePath(QStringLiteral("标签自定义公式.pdf"));
    // The guide is a file on disk that may be absent, so it is looked for first and the user gets
    // a message in place of a failed open.
    if (QFileInfo::exists(guide)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(guide));
        return;
    }
    sendAppEvent(MessageEvent, QObject::tr("错误"), QObject::tr("标签自定义公式.pdf 文件丢失，请联系Velmor工作人员提供。"));
}

void LabelConfigView::openTemplateLibrary()
{
    const QString machine = getAppProperty(QStringLiteral("machDir"), this);
    // The chooser writes into this folder: the name must stay one folder under "Machines/".
    if (!velmor::isSafePathComponent(machine)) {
        sendAppEvent(MessageEvent, QObject::tr("错误"), QObject::tr("机器名称[%1]不能作为目录名，无法切换标签模板。").arg(machine));
        return;
    }
    // Without a configuration folder the templates would land under the working folder.
    const QString config = getAppProperty(QStringLiteral("ConfigDir"));
    if (config.isEmpty()) {
        sendAppEvent(MessageEvent, QObject::tr("错误"), QObject::tr("没有设置配置目录（ConfigDir），无法切换标签模板。"));
        return;
    }
    const QString folder = QStringLiteral("%1Machines/%2/").arg(config, machine);
    auto *chooser = new LabelTemplatePreviewDlg(this, folder);
    // Only the host shows it, in a window of its own; the page showing must not.
    chooser->hide();
    // This resolves to the template overload, so the chooser travels as a LabelTemplatePreviewDlg
    // pointer and not as a void pointer. The receiver has to take it out of the list under that
    // type.
    sendAppEvent(ShowWindowEvent, QObject::tr("标签模板库"), chooser, 1366, 768);
}

void LabelConfigView::updateCornerCaptions(const QString &corner, QLabel *first, QLabel *second)
{
    // Accepts the stored word as well as its translation, so the captions are right whichever of
    // the two the combo shows.
    const auto is = [&corner](const char *word) { return corner == QString::fromUtf8(word) || corner == QObject::tr(word); };
    // The first caption names the horizontal edge and the second the vertical one: the lower left
    // corner gives distance from left, then from below. A text that is none of the four corners
    // leaves both captions as they are.
    if (is("左下")) {
        first->setText(QObject::tr("距左"));
        second->setText(QObject::tr("距下"));
    } else if (is("右下")) {
        first->setText(QObject::tr("距右"));
        second->setText(QObject::tr("距下"));
    } else if (is("左上")) {
        first->setText(QObject::tr("距左"));
        second->setText(QObject::tr("距上"));
    } else if (is("右上")) {
        first->setText(QObject::tr("距右"));
        second->setText(QObject::tr("距上"));
    }
}

void LabelConfigView::enablePlacementInputs(bool enabled)
{
    // The element type is spelled out because the widgets are of different classes and a plain
    // braced list could not deduce a common one. The avoid box and the PDF folder are not in the
    // list, as they do not depend on this switch.
    for (QWidget *input : std::initializer_list<QWidget *>{ui->m_lableBasicLW, ui->m_LineLWBasic1, ui->m_LineLWBasic2, ui->m_lableBasicWL,
                                                           ui->m_LineWLBasic1, ui->m_LineWLBasic2, ui->m_panelLabelToEdgeScript,
                                                           ui->m_oddLabelToEdgeLength, ui->m_oddLabelToEdgeWidth})
        input->setEnabled(enabled);
}
