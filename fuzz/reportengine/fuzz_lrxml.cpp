// Any bytes as a label template: read it, build its pages over a small table and
// paint them. Nothing may crash, hang or leak.
#include "DataSourceManager.h"
#include "LabelTemplate.h"
#include "PageRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QStandardItemModel>

#include <cstdint>
#include <cstdlib>

using namespace LimeReport;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Kept for the whole run; a static object would tear the platform down after LSan looks.
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules(QStringLiteral("velmor.reportengine=false"));
    // Fill the font caches once, outside any input.
    QImage warm(50, 50, QImage::Format_RGB32);
    QPainter painter(&warm);
    painter.drawText(0, 20, QStringLiteral("订单 DD-1 \""));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LabelTemplate tpl;
    if (!tpl.load(QByteArray(reinterpret_cast<const char *>(data), int(size)), nullptr))
        return 0;
    tpl.editableItems();
    tpl.save();

    QStandardItemModel package(2, 3);
    package.setHorizontalHeaderLabels({"pageIndex_标签页索引", "id_包ID", "orderNo_订单号"});
    QStandardItemModel lines(3, 2);
    lines.setHorizontalHeaderLabels({"id_包ID", "name_板件名称"});
    for (int r = 0; r < 3; ++r) {
        package.setItem(r % 2, 0, new QStandardItem(QString::number(r)));
        package.setItem(r % 2, 1, new QStandardItem(QStringLiteral("PKG-%1").arg(r % 2)));
        package.setItem(r % 2, 2, new QStandardItem(QStringLiteral("订单\"%1").arg(r)));
        lines.setItem(r, 0, new QStandardItem(QStringLiteral("PKG-%1").arg(r % 2)));
        lines.setItem(r, 1, new QStandardItem(QStringLiteral("侧板")));
    }
    DataSourceManager sources;
    sources.addModel(QStringLiteral("Package"), &package, false);
    sources.addModel(QStringLiteral("Package_Panel"), &lines, false);
    QHash<QString, QImage> images;
    const QVector<RenderedPage> pages = PageRenderer(tpl, sources, QStringLiteral("Package")).render(images, nullptr);
    QImage canvas(200, 200, QImage::Format_RGB32);
    for (const RenderedPage &page : pages) {
        QPainter painter(&canvas);
        PageRenderer::paint(painter, page, 1.0);
    }
    return 0;
}
