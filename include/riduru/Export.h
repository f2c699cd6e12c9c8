#pragma once

// What the shared library exports: the public interface and nothing else;
// everything behind it is hidden.
#define RIDURU_API __attribute__((visibility("default")))
