#pragma once

#include "velmor_design3d_export.h"

// Converts a design file of an earlier layout into the layout of one version.
class VELMOR_DESIGN3D_EXPORT IFileConverter
{
public:
    virtual ~IFileConverter();
    virtual unsigned getVersion() const = 0;
    // False when the converted document could not be written.
    virtual bool convert() = 0;
};

template <unsigned Version>
class FileConverterVersion : public IFileConverter
{
public:
    FileConverterVersion()
        : m_version(Version)
    {
    }
    unsigned getVersion() const override { return m_version; }
    static unsigned GetVersion() { return Version; }

private:
    unsigned m_version;
};
