#pragma once
// A small template designer: the items of the label, and for the chosen one its
// text, field, position and size. Edits go straight into the loaded template.

#include "LabelTemplate.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QPlainTextEdit;

namespace LimeReport {

class DesignerDialog : public QDialog
{
    Q_OBJECT
public:
    DesignerDialog(LabelTemplate &tpl, const QStringList &fields, const QString &path, QWidget *parent = nullptr);
    void setSaver(std::function<bool(const QString &)> saver) { m_saver = std::move(saver); }

private:
    void showItem(int row);
    void applyText();
    void applyGeometry();
    void applyField();
    void save();

    LabelTemplate &m_tpl;
    QVector<TemplateItem> m_items;
    QString m_path;
    std::function<bool(const QString &)> m_saver;
    bool m_loading = false;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_field = nullptr;
    QDoubleSpinBox *m_x = nullptr;
    QDoubleSpinBox *m_y = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
};

} // namespace LimeReport
