#pragma once

/* Symbol visibility for the one exported entry record. */
#if !defined(CLAP_EXPORT)
#   if defined(_WIN32) || defined(__CYGWIN__)
#      if defined(__GNUC__)
#         define CLAP_EXPORT __attribute__((dllexport))
#      else
#         define CLAP_EXPORT __declspec(dllexport)
#      endif
#   elif defined(__GNUC__) || defined(__clang__)
#      define CLAP_EXPORT __attribute__((visibility("default")))
#   else
#      define CLAP_EXPORT
#   endif
#endif

/* Calling convention of every function pointer: the platform's C default. */
#if !defined(CLAP_ABI)
#   if defined(_WIN32) || defined(__CYGWIN__)
#      define CLAP_ABI __cdecl
#   else
#      define CLAP_ABI
#   endif
#endif

/* Constants become constexpr when compiled as C++11 or later. */
#if (defined(__cplusplus) && __cplusplus >= 201103L) || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L)
#   define CLAP_CONSTEXPR constexpr
#else
#   define CLAP_CONSTEXPR
#endif
