/*
 * Holds the fixed table of the main window's pages and a parallel array of factories, both indexed
 * by PageIndex. Registration fills a slot; creation calls it and names the resulting widget, so a
 * page created before its registration is a plain empty widget.
 */
#include "StationPages.h"

#include <QWidget>

namespace station {

namespace {

// The rows must follow the order of PageIndex, because the index is the only link between a row
// and its factory.
const StationPage pages[PageCount] = {
    {"tab0", QT_TRANSLATE_NOOP("MainWindow", "订单管理"), "btn_orderManager", "MyOrderManager2"},
    {"tab1", QT_TRANSLATE_NOOP("MainWindow", "分拣扫描"), "btn_sortScaned", "MySorting"},
    {"tab2", QT_TRANSLATE_NOOP("MainWindow", "包装扫描"), "btn_pkgScaned", "MyPacking2"},
    {"tab_xc", QT_TRANSLATE_NOOP("MainWindow", "型材扫描"), "btn_doveZavScaned", "MyDoveZavPack"},
    {"tab3", QT_TRANSLATE_NOOP("MainWindow", "入库扫描"), "btn_inStorageScaned", "MyInStorage2"},
    {"tab4", QT_TRANSLATE_NOOP("MainWindow", "出库扫描"), "btn_outStorageScaned", "MyOutStorage2"},
    {"tab5", QT_TRANSLATE_NOOP("MainWindow", "包件记录"), "btn_pkgRecord", "MyPackagesRecord"},
    {"tab6", QT_TRANSLATE_NOOP("MainWindow", "设置"), "btn_sysSetting", "MySysSetting"},
    {"tab7", QT_TRANSLATE_NOOP("MainWindow", "帮助"), "btn_help", "QWidget"},
};

// The array is built on the first call, so a registration made during static initialisation still
// finds it ready.
PageFactory &factoryOf(int index)
{
    static PageFactory factories[PageCount];
    return factories[index];
}

} // namespace

const StationPage &stationPage(int index)
{
    Q_ASSERT(index >= 0 && index < PageCount);
    return pages[index];
}

// An index out of range is dropped silently; a second registration replaces the first.
void registerStationPage(int index, PageFactory factory)
{
    if (index >= 0 && index < PageCount)
        factoryOf(index) = std::move(factory);
}

QWidget *createStationPage(int index)
{
    if (index < 0 || index >= PageCount)
        return nullptr;
    // A page without a factory (the help page) is an empty widget.
    QWidget *page = factoryOf(index) ? factoryOf(index)() : new QWidget();
    page->setObjectName(QLatin1String(pages[index].objectName));
    return page;
}

} // namespace station
