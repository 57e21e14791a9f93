/*
 * Declares the interface for reading, writing, querying and removing scenes, where a read fills
 * either a whole Scene or a name with its JSON data.
 */
#pragma once

#include "velmor_carving_export.h"

#include <json/value.h>

#include <string>
#include <unordered_set>

namespace felsig {

class Scene;

// Storage of carving scenes by id.
class VELMOR_CARVING_EXPORT ISceneDBIO
{
public:
    ISceneDBIO() = default;
    ISceneDBIO(const ISceneDBIO &) = delete;
    ISceneDBIO &operator=(const ISceneDBIO &) = delete;
    virtual ~ISceneDBIO();

    virtual void read(const std::string &id, felsig::Scene &scene) = 0;
    virtual void read(const std::string &id, std::string &name, Json::Value &data) = 0;
    virtual void write(const std::string &id, const felsig::Scene &scene, const void *picture,
                       unsigned pictureSize) = 0;
    virtual int query(const std::string &keyword, unsigned offset, unsigned count) = 0;
    virtual int remove(const std::string &id) = 0;
    // The set is taken by value, so an implementation can use up its copy without touching the
    // caller's.
    virtual int remove(std::unordered_set<std::string> ids) = 0;
};

} // namespace felsig
