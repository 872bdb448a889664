// The root of every calculator class and the process-wide class registry that answers is-a questions
// by class name. It does not know the classes themselves: only their names and their base names.
#pragma once

#include "containers/list.h"
#include "containers/map.h"

namespace Vantor {

// Every calculator object answers its class name and is-a questions through the registry, never
// through the language's run-time type information.
class VantorClass {
  public:
    virtual const char* ClassName() const = 0;
    virtual bool IsTypeOf(const char* targetName) const;
    virtual ~VantorClass();

    // Numbers and tree nodes, dozens made and dropped for every text, come from the node pool as list
    // items do (objects larger than its blocks, environments, from the global operator new).
    static void* operator new(std::size_t size) {
        return Utilities::NodePool::kItemsPooled ? Utilities::NodePool::Items().Allocate(size)
                                                 : ::operator new(size);
    }
    static void operator delete(void* block, std::size_t size) noexcept {
        if (Utilities::NodePool::kItemsPooled) {
            Utilities::NodePool::Items().Free(block, size);
        } else {
            ::operator delete(block);
        }
    }
};

// The record of one class: the names of its bases. The class's own name is its key in the registry.
// A record is a list item so that the breadth-first walk can queue the records themselves.
class VantorClassInfo : public Utilities::List::Item {
  public:
    // A root record (no base name) when baseName is none. Registers itself under className.
    VantorClassInfo(const char* className, const char* baseName);
    VantorClassInfo(const VantorClassInfo&) = delete;
    VantorClassInfo& operator=(const VantorClassInfo&) = delete;
    // Frees the base names and takes the registry (its entries, not the records) down with it, so
    // that the first record destroyed at unload leaves every later query answering false.
    ~VantorClassInfo() override;

    char** baseNames = nullptr;
    int baseCount = 0;
};

using ClassRegistry = Utilities::Map<VantorClassInfo*>;

// Made on the first registration; none before that and after the first record is destroyed.
extern ClassRegistry* classRegistry;

// A second registration of a name is refused silently (false); the first record stays.
bool RegisterClass(const char* className, VantorClassInfo* record);

// True when className is targetName or derives from it by the registered base names. Queries link
// the records into a local queue, so they must not overlap.
bool IsClassOf(const char* className, const char* targetName);

}  // namespace Vantor
