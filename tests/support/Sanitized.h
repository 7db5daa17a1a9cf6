// Whether this test binary is built with AddressSanitizer, and how much longer its work takes then:
// bounds that mean "soon" (a cancel heard, an input answered) stretch by that factor.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif
#else
inline constexpr bool Sanitized = false;
#endif

inline constexpr double SanitizerSlowdown = Sanitized ? 4.0 : 1.0;

} // namespace testsupport
