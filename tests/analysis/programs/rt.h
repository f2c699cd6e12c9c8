/* What every test program shares: writing to standard output and ending,
 * through Linux o32 system calls on MIPS (no C library), or through the C
 * library on the machine that builds the tests, whose run is the expected
 * output. Nothing printed may depend on an address: a program moved to
 * another address prints the same. */
#ifndef RT_H
#define RT_H

#ifdef __mips__
static long sys3(long number, long a, long b, long c)
{
    register long v0 __asm__("$2") = number;
    register long a0 __asm__("$4") = a;
    register long a1 __asm__("$5") = b;
    register long a2 __asm__("$6") = c;
    register long a3 __asm__("$7");
    __asm__ volatile("syscall"
                     : "+r"(v0), "=r"(a3)
                     : "r"(a0), "r"(a1), "r"(a2)
                     : "memory", "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25",
                       "hi", "lo");
    return a3 ? -v0 : v0;
}

static void out(const char *text, unsigned length)
{
    sys3(4004, 1, (long)text, (long)length);
}

/* GCC calls these for block copies and fills even in freestanding code;
 * their own loops must not become calls to themselves. */
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void *memcpy(void *to, const void *from,
                                                                            __SIZE_TYPE__ n)
{
    unsigned char *d = to;
    const unsigned char *s = from;
    while (n-- != 0) {
        *d++ = *s++;
    }
    return to;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void *memset(void *to, int c, __SIZE_TYPE__ n)
{
    unsigned char *d = to;
    while (n-- != 0) {
        *d++ = (unsigned char)c;
    }
    return to;
}

int main(void);

__attribute__((section(".text.start"), noreturn, used)) void _start(void)
{
    sys3(4001, main(), 0, 0);
    for (;;) {
    }
}
#else
#include <unistd.h>

static void out(const char *text, unsigned length)
{
    if (write(1, text, length) < 0) {
        _exit(2);
    }
}
#endif

static unsigned text_length(const char *text)
{
    unsigned n = 0;
    while (text[n] != 0) {
        n++;
    }
    return n;
}

static void put(const char *text)
{
    out(text, text_length(text));
}

static void put_hex(unsigned value)
{
    char digits[8];
    for (int i = 7; i >= 0; i--) {
        digits[i] = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
    out(digits, 8);
}

static void put_dec(int value)
{
    char digits[11];
    int i = 11;
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    do {
        digits[--i] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        digits[--i] = '-';
    }
    out(digits + i, (unsigned)(11 - i));
}

#endif
