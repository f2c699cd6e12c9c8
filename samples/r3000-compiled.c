/*
 * Compiler output for the R3000 with its R3010 floating-point unit, the
 * sample image samples/r3000-compiled.bin: integer and floating-point code
 * as a C compiler writes it, linked at 0x80010000. List it with:
 *
 *   riduru s samples/r3000-compiled.bin c R3000 b 0x80010000 --complete
 *
 * Rebuild the image after a change (Debian packages gcc-mips-linux-gnu and
 * binutils-mips-linux-gnu):
 *
 *   mips-linux-gnu-gcc -march=r3000 -mfp32 -mhard-float -O2 -fno-pic \
 *       -mno-abicalls -G0 -ffreestanding -fno-builtin -fno-inline \
 *       -c -o compiled.o samples/r3000-compiled.c
 *   mips-linux-gnu-ld -EB -e sample_main -Ttext 0x80010000 -o samples/r3000-compiled.elf compiled.o
 *   mips-linux-gnu-objcopy -O binary -j .text samples/r3000-compiled.elf samples/r3000-compiled.bin
 *
 * samples/r3000-compiled.elf is that linked file, with the functions' names;
 * samples/r3000-compiled.exe is the same code as a PS-X EXE, its words
 * little-endian, entered at sample_main (tests/e2e/ExecutablesTest.cpp
 * writes it and checks that it stays so).
 */

struct body {
    float x, y;
    float vx, vy;
};

struct stats {
    double mean;
    double variance;
    double low;
    double high;
};

static volatile unsigned int *const console = (volatile unsigned int *)0xbf800000u;

/* One step of motion under gravity, bouncing off the floor. */
void step(struct body *b, float dt)
{
    b->vy -= 9.81f * dt;
    b->x += b->vx * dt;
    b->y += b->vy * dt;
    if (b->y < 0.0f) {
        b->y = -b->y;
        b->vy = -b->vy * 0.5f;
    }
}

double magnitude_squared(const struct body *b)
{
    double vx = b->vx;
    double vy = b->vy;
    return vx * vx + vy * vy;
}

void statistics(const double *values, int count, struct stats *out)
{
    double sum = 0.0;
    double squares = 0.0;
    double low = values[0];
    double high = values[0];
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        sum += v;
        squares += v * v;
        if (v < low) {
            low = v;
        }
        if (v > high) {
            high = v;
        }
    }
    out->mean = sum / count;
    out->variance = squares / count - out->mean * out->mean;
    out->low = low;
    out->high = high;
}

int to_fixed(double value, int shift)
{
    return (int)(value * (double)(1 << shift));
}

float from_fixed(int value, int shift)
{
    return (float)value / (float)(1 << shift);
}

double widen(float value)
{
    return value;
}

float narrow(double value)
{
    return (float)value;
}

float absolute(float value)
{
    return value < 0.0f ? -value : value;
}

int unordered(double a, double b)
{
    return !(a < b) && !(a >= b);
}

unsigned int hash(const unsigned char *bytes, unsigned int count, unsigned int seed)
{
    unsigned int h = seed;
    for (unsigned int i = 0; i < count; ++i) {
        h = (h ^ bytes[i]) * 16777619u;
        h ^= h >> (bytes[i] & 15);
        h += h << (h & 7);
    }
    return h;
}

int signed_shift(int value, int by)
{
    return value >> by;
}

unsigned long long product(unsigned int a, unsigned int b)
{
    return (unsigned long long)a * b;
}

int quotient(int a, int b)
{
    return a / b + a % b;
}

unsigned int unsigned_quotient(unsigned int a, unsigned int b)
{
    return a / b;
}

void system_call(unsigned int number)
{
    register unsigned int v0 __asm__("$2") = number;
    __asm__ volatile("syscall" : "+r"(v0) : : "memory");
}

void sample_main(void)
{
    struct body ball = {0.0f, 10.0f, 1.5f, 0.0f};
    double samples[16];
    struct stats s;
    for (int i = 0; i < 16; ++i) {
        step(&ball, 0.05f);
        samples[i] = magnitude_squared(&ball);
    }
    statistics(samples, 16, &s);
    *console = (unsigned int)to_fixed(s.mean, 8);
    *console = (unsigned int)to_fixed(widen(from_fixed(-300, 4)), 4);
    *console = (unsigned int)to_fixed(narrow(s.variance), 2) + (unsigned int)absolute(ball.vy);
    *console = (unsigned int)unordered(s.low, s.high);
    *console = hash((const unsigned char *)samples, sizeof samples, 2166136261u);
    *console = (unsigned int)signed_shift(-1024, (int)*console & 7);
    *console = (unsigned int)(product(*console, 40503u) >> 16);
    *console = (unsigned int)quotient((int)*console, 7) + unsigned_quotient(*console, 13u);
    system_call(*console);
}
