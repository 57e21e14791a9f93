#pragma once

#include "model/ModelUnits.h"
#include "velmor_design3d_export.h"

#include <string>
#include <vector>

class ConnectionInfo;

// A connector between two panels: its parameters are JSON in "connectionInfo", and each
// rebuild turns them into hole, slot and U-slot nodes in its own frame.
class VELMOR_DESIGN3D_EXPORT ConnectIronware : public Ironware
{
public:
    ConnectIronware();
    ConnectIronware(const ConnectIronware &other);
    ConnectIronware(const ConnectIronware &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new ConnectIronware; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new ConnectIronware(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "ConnectIronware"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

    void set_connectionInfo(std::string text);
    std::string get_connectionInfo(const std::string &defaultText) const;

    // What the last rebuild could not take from "connectionInfo", one line each: a refused
    // value (the kind's default drilled in its place) or a text that does not read (nothing
    // drilled).
    const std::vector<std::string> &getRecordProblems() const { return m_recordProblems; }

    // The machining nodes of a record, independent of any unit; degenerate ones left out,
    // each with a line in `problems` when given.
    static std::vector<osg::ref_ptr<osg::Node>> CreateProduceNodes(const ConnectionInfo *info,
                                                                   std::vector<std::string> *problems = nullptr);

protected:
    ~ConnectIronware() override;

    std::vector<osg::ref_ptr<osg::Node>> buildHoldNodes();

private:
    std::vector<std::string> m_recordProblems;
};
