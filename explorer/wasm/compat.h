// Included before every source of the WebAssembly build: the pieces of the
// C++20 library that the C++ library of Debian's Emscripten (libc++ 14)
// does not have yet, written as the standard defines them. The native
// build never sees this file.
#pragma once

#include <memory>
#include <type_traits>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {

// make_unique_for_overwrite<T[]>(n): an array of n default-initialised T.
template <class T>
    requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}

// make_unique_for_overwrite<T>(): one default-initialised T.
template <class T>
    requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
    return unique_ptr<T>(new T);
}

}  // namespace std
#endif
