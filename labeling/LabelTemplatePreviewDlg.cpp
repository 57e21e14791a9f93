/*
 * Shows the library's preview pictures in a scrolling grid and copies the chosen template over the
 * machine's own. The constructor builds the grid once, a click on a radio button stores that
 * picture's file name, and Apply derives the template file from the stored name. Apply then asks
 * for confirmation, replaces the file, and reports the result through host events.
 */
#include "LabelTemplatePreviewDlg.h"
#include "ui_LabelTemplatePreviewDlg.h"

#include "BaseFolder.h"
#include "HostBridge.h"
#include "LabelingLog_p.h"
#include "common/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>

using namespace velmor::labeling;

namespace {
constexpr int kColumns = 3;
constexpr int kPreviewWidth = 400;
constexpr int kPreviewHeight = 300;
} // namespace

LabelTemplatePreviewDlg::LabelTemplatePreviewDlg(QWidget *parent, const QString &machinePath)
    : QWidget(parent)
    , ui(std::make_unique<Ui::LabelTemplatePreviewDlg>())
    , m_templateDir(Velmor::basePath(QStringLiteral("LabelTemplates")) + QLatin1Char('/'))
    , m_machinePath(machinePath)
{
    ui->setupUi(this);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &QWidget::close);
    // Apply is connected only when the library has pictures. With an empty library the page still
    // opens and Cancel still closes it.
    if (loadPreviews())
        connect(ui->btn_apply, &QPushButton::clicked, this, &LabelTemplatePreviewDlg::slot_btn_apply_clicked);
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
LabelTemplatePreviewDlg::~LabelTemplatePreviewDlg() = default;

bool LabelTemplatePreviewDlg::loadPreviews()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *grid = new QGridLayout(content);
    scroll->setWidget(content);
    auto *holder = new QHBoxLayout(ui->widget);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(scroll);

    const QStringList names = QDir(m_templateDir).entryList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.bmp"), QStringLiteral("*.jpeg")}, QDir::Files,
        QDir::Unsorted);
    if (names.isEmpty()) {
        qCWarning(lcLabeling).noquote() << m_templateDir + QStringLiteral("load pictures failed.");
        return false;
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString path = m_templateDir + names.at(i);
        QPixmap picture;
        if (!picture.load(path)) {
            // The suffix may not match the data; let the decoder look at the bytes.
            QFile file(path);
            // An unreadable file ends the loop, but the previews already placed stay usable and
            // the result is still true.
            if (!file.open(QIODevice::ReadOnly)) {
                qCWarning(lcLabeling).noquote() << QStringLiteral("打开图片文件失败！%1").arg(path);
                break;
            }
            picture.loadFromData(file.readAll());
        }
        auto *preview = new QLabel(content);
        preview->setFixedSize(kPreviewWidth, kPreviewHeight);
        // A picture that cannot be decoded leaves a blank label of the same size, so its template
        // can still be chosen by name.
        if (!picture.isNull())
            preview->setPixmap(picture.scaled(kPreviewWidth, kPreviewHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        auto *choice = new QRadioButton(names.at(i), content);
        connect(choice, &QRadioButton::clicked, this, &LabelTemplatePreviewDlg::slot_selLabelTemplateChanged);
        // Each picture row takes two grid rows, the preview above its button. For i = 4 the row is
        // 4 / 3 * 2 = 2, so the preview sits at (2, 1) and the button at (3, 1).
        const int row = i / kColumns * 2;
        grid->addWidget(preview, row, i % kColumns);
        grid->addWidget(choice, row + 1, i % kColumns);
    }
    return true;
}

void LabelTemplatePreviewDlg::slot_selLabelTemplateChanged(bool status)
{
    if (!status)
        return;
    // sender() is set only while a signal is being delivered, so a direct call leaves the
    // selection unchanged.
    if (const auto *button = qobject_cast<const QRadioButton *>(sender()))
        m_selectedImage = button->text();
}

void LabelTemplatePreviewDlg::slot_btn_apply_clicked()
{
    // The template's name is the preview's up to the first ".".
    const QString templateName = QFileInfo(m_selectedImage).baseName() + QStringLiteral(".lrxml");
    const QString source = m_templateDir + templateName;
    // Returning here, or on a declined question, keeps the page open so that another preview can
    // be picked.
    if (!QFileInfo::exists(source)) {
        sendAppEvent(MessageEvent, QObject::tr("提示信息"),
                     QObject::tr("%1标签模板不存在，请检查标签图片名称是否和标签模板一致！").arg(source));
        return;
    }
    if (!answerAsBool(sendAppEvent(QuestionEvent, QObject::tr("询问"), QObject::tr("此操作将会覆盖原来的标签模板，是否确认切换模板？"))))
        return;

    // Replaced in one rename: a failed copy leaves the machine's previous template in place.
    const QString target = m_machinePath + QStringLiteral("LabelConfig/label.lrxml");
    QString error;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        error = QObject::tr("无法创建目录");
    // A non-empty error from the folder step skips the copy, so both kinds of failure end in the
    // same branch with their own text.
    if (error.isEmpty() && velmor::copyFileAtomically(source, target, &error)) {
        qApp->setProperty("LabelTemplateChanged", true);
        sendAppEvent(MessageEvent, QObject::tr("提示"), QObject::tr("标签模板 %1 切换成功！").arg(templateName));
        qCInfo(lcLabeling).noquote() << QStringLiteral("%1切换标签模板为 %2").arg(m_machinePath, templateName);
    } else {
        qCWarning(lcLabeling).noquote() << "label template not replaced:" << target << error;
        sendAppEvent(MessageEvent, QObject::tr("错误"), QObject::tr("标签模板切换失败：%1\n%2").arg(target, error));
    }
    close();
}
