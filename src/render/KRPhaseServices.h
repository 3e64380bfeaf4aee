// How a render phase reaches a service it was given as a getter: an empty getter means none.
#pragma once
#include <functional>

template <typename T>
T* KRResolveService(const std::function<T*()>& getter)
{
    return getter ? getter() : nullptr;
}
