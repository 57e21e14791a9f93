#pragma once
// The page on which a user edits one machine's label data rules (name, key, value script,
// remark). The host names the machine in the page's "machDir" property and drives it with
// 1040 (load), 1039 (unsaved changes?) and 1029 (save); answers go to the page's "ReturnParams".

#include "velmor_labeling_export.h"

#include <QWidget>

#include <memory>

namespace Ui {
class DataRuleSettingView;
}

class VELMOR_LABELING_EXPORT DataRuleSettingView : public QWidget
{
    Q_OBJECT
public:
    explicit DataRuleSettingView(QWidget *parent = nullptr);
    ~DataRuleSettingView() override;

protected:
    bool event(QEvent *event) override;

private:
    void loadRules();
    bool isModified() const;
    bool saveRules();

    void addRow();
    void deleteRow();
    void moveRow(int step);
    void exportScript();

    QString machine() const;
    QString cellText(int row, int column) const;
    void swapRows(int a, int b);

    std::unique_ptr<Ui::DataRuleSettingView> ui;
};
