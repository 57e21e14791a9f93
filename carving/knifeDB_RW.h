#pragma once

#include "LocalDB_IO.h"

#include "KnifePath.h"

#include <string>
#include <vector>

namespace felsig {

// One station of a machine's tool changer.
struct knifeWorkStation
{
    int id = -1;
    int stationIndex = 0;
    std::string toolID;
    std::string toolCode;
    bool isWork = false;
};

// The knife list (t_knife) and the tool-station list (t_workstation) of a keyed database.
class VELMOR_CARVING_EXPORT knifeDB_RW : public felsig::LocalDB_IO
{
public:
    knifeDB_RW(std::string path, bool readOnly);
    knifeDB_RW(knifeDB_RW &&other) noexcept;
    knifeDB_RW &operator=(knifeDB_RW &&other) noexcept;
    ~knifeDB_RW() override;

    // At most the first 100 rows.
    std::vector<felsig::knife> getKnifes();
    unsigned addKnifes(std::vector<felsig::knife> knifes);
    unsigned updateKnifes(std::vector<felsig::knife> knifes);
    unsigned remove(std::string id);
    unsigned remove(std::vector<std::string> ids);
    std::vector<felsig::knifeWorkStation> getWorkStation();
    // Replaces the whole station table in one transaction: a failed insert keeps the old rows.
    unsigned setWordStation(const std::vector<felsig::knifeWorkStation> &stations);

protected:
    // Row callbacks of sqlite3_exec; their errors are kept and raised after it returns.
    static int SQLGetKnifesCall(void *user, int columns, char **values, char **names);
    static int SQLGetWordStationCall(void *user, int columns, char **values, char **names);
};

} // namespace felsig
