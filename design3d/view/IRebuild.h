#pragma once

// A scene node that can build its own children anew from its members.
class IRebuild
{
public:
    virtual ~IRebuild() = default;
    virtual void rebuild() = 0;
};
