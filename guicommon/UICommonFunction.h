#pragma once
// Static helpers that give the station's pages uniform tool tips, table headers,
// tab styles and selection controls.

#include "velmor_gui_common_export.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTextEdit;
class QTreeView;
class QWidget;

class VELMOR_GUI_COMMON_EXPORT UICommonFunction
{
public:
    // A select-all check box over `column` of the view's horizontal header; it follows the
    // header's geometry and the horizontal scroll bar. The caller connects its state changes.
    static QCheckBox *GetSelectAllCheckBox(int column, QString text, QTableView *view);
    static QCheckBox *GetSelectAllCheckBox(int column, QString text, QTreeView *view);

    // Turns the combo box into a check list over `items` with a leading "全部" row, checked
    // from the comma-separated `text`.
    static QComboBox *GetMultiComboBox(QComboBox *comboBox, QStringList items, QString text);
    // Sets the checks of a check list from a comma-separated text and shows the text.
    static QComboBox *SetMultiComboBoxText(QComboBox *comboBox, QString text);

    // Width of `text` in the default font at the given pixel size.
    static double GetStringWidth(QString text, int pixelSize);

    // A button inside the field at its right end.
    static QPushButton *createTextEditRightButton(QTextEdit *edit);
    static QPushButton *createLineEditRightButton(QLineEdit *edit);

    // First column whose header text equals `name`; -1 when none does.
    static int getColumnByName(QTableWidget *table, QString name);
    // Fits the button's width to its text (plus 40 px) unless `flag` is 0.
    static void setQPushButtonSize(QPushButton *button, int flag);

    // Modes other than 0 and 1 draw the tabs as plain left-aligned text, `width` px wide.
    static void setTabWidgetStyle(QTabWidget *tabWidget, int mode, int width);
    // Header tool tips; headers centred for the language key "torvik_zh", else left-aligned.
    static void setTableWidgetStyle(QTableWidget *table, QString languageKey);
    static void setTableViewStyle(QTableView *view, QString languageKey);

    // Tool tips, alignments and left-to-right direction for every widget under `window`.
    static void setToolTipToAllWidgets(QWidget *window);
};

// The select-all check box for table views, under the name the order pages use.
class VELMOR_GUI_COMMON_EXPORT QCheckBox_SelectAll
{
public:
    static QCheckBox *GetSelectAllCheckBox(int column, QString text, QTableView *view);
};
