#pragma once

#include <osg/NodeVisitor>

#include <cstdint>
#include <list>

// Gathers the nodes of one type below a node, in pre-order, up to a maximum count;
// hidden subtrees are not searched.
template <class T>
class UnitTVisitor : public osg::NodeVisitor
{
public:
    UnitTVisitor()
        : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN)
    {
    }

    void apply(osg::Node &node) override
    {
        if (nodes.size() >= m_maxCount)
            return;
        if (T *found = dynamic_cast<T *>(&node))
            nodes.push_back(found);
        traverse(node);
    }

    virtual void setMaxCount(unsigned count) { m_maxCount = count; }

    std::list<T *> nodes;

private:
    std::uint32_t m_maxCount = 0xFFFFFFFF;
};
