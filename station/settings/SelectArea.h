#pragma once

#include "MyDialog.h"

#include <QMap>
#include <QStringList>

class QGroupBox;

// The storage-location chooser of the inbound page: every location in use, as radio
// buttons grouped by area in the configured order. It only reads Config/UserConfig.ini.
class SelectArea : public MyDialog
{
    Q_OBJECT
public:
    SelectArea(QWidget *parent, const QString &currentLocation);
    ~SelectArea() override;

    // The location passed in, or the one the operator turned on.
    QString chosenLocation() const { return m_location; }

public slots:
    void Radio_clicked(bool status);

private:
    void readLocations();
    void buildButtons();

    QString m_location;
    QStringList m_areas;
    QMap<QString, QStringList> m_areaLocations; // area -> locations in use, in display order
    QGroupBox *m_areaBox = nullptr;
};
