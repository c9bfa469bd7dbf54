// ThreadSanitizer suppressions of the Cairo tests. Cairo and pixman are not built with
// ThreadSanitizer: they recycle their objects through lock-free pools whose atomics it
// cannot see, so memory they hand from one thread to another looks raced when they copy
// into it. What those libraries do through the sanitizer's interceptors (memcpy, malloc,
// locks) is ignored; races in our own code (the caches, the registry, the font map) are
// still reported.

extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
  return "called_from_lib:libcairo.so.2\n"
         "called_from_lib:libpixman-1.so.0\n";
}
