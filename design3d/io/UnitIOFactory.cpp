/*
 * Fixes a factory's type at construction; the registry uses it as key.
 */
#include "UnitIOFactory.h"

UnitIOFactory::UnitIOFactory(std::string type)
    : m_type(std::move(type))
{
}

UnitIOFactory::~UnitIOFactory() = default;
