#pragma once

#include "model/UnitVisitor.h"

#include <deque>
#include <utility>

// A unit walk that keeps one context record per open level (a cupboard entered): a
// collector stores on entering, fills the new top, walks, and restores on leaving.
// Hidden units are visited too.
template <class GlobalInfo>
class InfoStackVisitor : public UnitVisitor
{
public:
    InfoStackVisitor() { setNodeMaskOverride(0xFFFFFFFF); }

    virtual void setDefaultInfo(GlobalInfo info) { m_defaultInfo = std::move(info); }
    const GlobalInfo &getDefaultInfo() const { return m_defaultInfo; }

    // Closes every level; the default record stays.
    void reset() override { m_stack.clear(); }

protected:
    // The top record, or the default one outside every level.
    virtual GlobalInfo &getGlobalInfo() { return m_stack.empty() ? m_defaultInfo : m_stack.back(); }
    virtual GlobalInfo *getGlobalInfoPtr() { return &getGlobalInfo(); }
    virtual void store()
    {
        GlobalInfo current = m_stack.empty() ? m_defaultInfo : m_stack.back();
        m_stack.push_back(std::move(current));
    }
    virtual void restore()
    {
        if (!m_stack.empty())
            m_stack.pop_back();
    }

private:
    GlobalInfo m_defaultInfo{};
    std::deque<GlobalInfo> m_stack;
};
