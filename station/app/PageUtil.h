#pragma once
// Small helpers that the station's pages and dialogs share.

#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QObject;
class QPushButton;
class QSpinBox;
class QWidget;

// Every combo box below `widget` gets a list view as its drop-down, so style sheets reach the items.
void setComboBoxesListView(QWidget *widget);
// Minimum width = widest item text + 60 pixels (60 for an empty box).
void fitComboBoxWidth(QComboBox *comboBox);
// A scan or search entry keeps room for a whole code (16 characters of its font, as its
// font changes), so a page too narrow for it scrolls instead of cutting the code.
void keepCodeWidth(QLineEdit *entry);
// Pages of a paged list: `records` / `pageSize` rounded up, at least 1.
int pageCountOf(int records, int pageSize);
// A click on `button` moves the page box by `step` (-1 or +1) unless it stands at that end
// already; `beforeMove` runs just before the move.
void connectPageStep(QPushButton *button, QSpinBox *pageBox, int step, std::function<void()> beforeMove = {});
// Writes the text's Latin-1 bytes to the process's standard output (one byte per character).
void writeStdout(const QString &text);
// True when the file is gone afterwards (also when it never existed).
bool removeFileIfExists(const QString &path);
// True for an existing regular file, false for folders and missing paths.
bool isExistingFile(const QString &path);
// "已包装", "已入库", "已发货" for 1 to 3, "未包装" otherwise (translated).
QString packStateName(int state);
// `count` characters drawn from "0123456789012"; seeded from the current second and
// millisecond, so two calls within one millisecond give the same text.
QString randomDigitString(int count);
// Appends a style sheet resource (up to its first zero byte, as Latin-1) to the widget's own.
void appendStyleSheetResource(QWidget *widget, const QString &resourcePath);
// Stores the text as the dynamic property `name` of `target`, or of the application object
// when `target` is null (values that other pages and libraries read).
void setAppProperty(const char *name, const QString &value, QObject *target = nullptr);
