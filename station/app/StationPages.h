#pragma once
// The main window's pages, in tab order: object name, tab text, page button and the
// factory that makes the page.

#include <QString>

#include <functional>

class QWidget;

namespace station {

enum PageIndex {
    OrderPage = 0,
    SortingPage = 1,
    PackingPage = 2,
    ProfilePackingPage = 3,
    InStoragePage = 4,
    OutStoragePage = 5,
    PackRecordPage = 6,
    SettingPage = 7,
    HelpPage = 8,
    PageCount = 9,
};

using PageFactory = std::function<QWidget *()>;

struct StationPage
{
    const char *objectName;
    const char *tabText; // translated in the context "MainWindow"
    const char *buttonName;
    const char *className; // the class the page is built from
};

const StationPage &stationPage(int index);

// Each page registers its factory; a page without one is an empty widget.
void registerStationPage(int index, PageFactory factory);
// A new page without a parent, its object name set.
QWidget *createStationPage(int index);

// Registers the factory of every page the program has; runs before the main window is built.
void registerStationPages();

} // namespace station
