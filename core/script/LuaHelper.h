#pragma once
// Runs label scripts (Lua chunks with an entry function) in a sandbox and hands their
// result back as JSON. Scripts get the base, string, table, math and utf8 libraries and a
// `require` that loads only from the script folder; no files, processes or binary chunks.
// A runaway script is ended by an instruction limit, a wall-clock limit that holds inside any
// call (a watchdog thread), and a memory cap; a result, table or JSON text, is bounded in
// depth, values and bytes. Scripts see the C locale, whatever the host's.

#include "velmor_core_export.h"

#include "common/CSingleton.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <memory>

class VELMOR_CORE_EXPORT LuaHelper : public CSingleton<LuaHelper>
{
public:
    ~LuaHelper();

    // Calls `entry` with the arguments as strings, in order. A returned table becomes a JSON
    // object (an array for keys 1 to n); a returned string is read as JSON text. False with
    // a description in `error` for anything else and for every failure of the script.
    bool RunContent(const QString &script, const QStringList &arguments, QJsonDocument &result, QString &error,
                    const QString &entry);
    bool RunContent(const QString &script, const QString &argument, QJsonDocument &result, QString &error,
                    const QString &entry);

    // "temp/lua" of the base folder: where `require` finds its modules.
    static QString scriptFolder();

    // Limits of one run.
    static constexpr long long InstructionLimit = 10'000'000;
    static constexpr size_t MemoryLimit = 64u * 1024u * 1024u;
    static constexpr int TimeLimitMs = 5000;

private:
    friend class CSingleton<LuaHelper>;
    LuaHelper();

    struct State;
    std::unique_ptr<State> m_state;
};

template <>
VELMOR_CORE_EXPORT LuaHelper *CSingleton<LuaHelper>::instance();
