#pragma once
// A process-wide instance of T. The library that owns T defines and exports
// CSingleton<T>::instance() once, so every library of the process reaches the same object:
//
//   template <> VELMOR_X_EXPORT T *CSingleton<T>::instance();   // in T's header
//   template <> T *CSingleton<T>::instance() { static T t; return &t; }   // in T's source

template <class T>
class CSingleton
{
public:
    static T *instance();

protected:
    CSingleton() = default;
    ~CSingleton() = default;
    CSingleton(const CSingleton &) = delete;
    CSingleton &operator=(const CSingleton &) = delete;
};
