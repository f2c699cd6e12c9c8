/* Globals: scalars read and written on both arms of branches, struct
 * fields, a loop over an array of structs, a zeroed buffer placed first that
 * puts the other objects where their low halves carry into the high ones,
 * pointers in data with offsets, and a table computed at run time.
 * Prints the state after each step and a checksum. */
#include "rt.h"

struct particle {
    int x, y;
    short dx, dy;
    unsigned char alive, colour;
};

struct settings {
    int width, height;
    short gravity;
    char name[10];
    int limits[4];
};

int ticks = 1;
static int bounces;
struct settings settings = { 320, 240, 2, "arena", { -5, 5, -9, 9 } };
static struct particle particles[12];
static unsigned char pool[0x9000] __attribute__((section(".data.first")));
static unsigned crc_table[256];
static int after_pool = 77;
int *watched[] = { &ticks, &bounces, &settings.limits[2], &after_pool, &particles[3].x };
unsigned char *pool_marks[] = { pool + 0x7ff0, pool + 0x8000, pool + 0x8ffc };

static void make_crc_table(void)
{
    for (unsigned n = 0; n < 256; n++) {
        unsigned c = n;
        for (int k = 0; k < 8; k++) {
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        crc_table[n] = c;
    }
}

static unsigned crc(const unsigned char *bytes, unsigned length, unsigned c)
{
    c = ~c;
    while (length-- != 0) {
        c = crc_table[(c ^ *bytes++) & 0xff] ^ (c >> 8);
    }
    return ~c;
}

static void step(void)
{
    for (int i = 0; i < 12; i++) {
        struct particle *p = &particles[i];
        if (!p->alive) {
            continue;
        }
        p->dy += settings.gravity;
        p->x += p->dx;
        p->y += p->dy;
        if (p->x < 0 || p->x >= settings.width) {
            p->dx = (short)-p->dx;
            bounces++;
        } else if (p->y >= settings.height) {
            p->dy = (short)(-p->dy / 2);
            p->y = settings.height - 1;
            bounces++;
        } else {
            pool[(unsigned)(p->x + p->y * 13) % sizeof pool]++;
        }
    }
    ticks++;
}

int main(void)
{
    make_crc_table();
    for (int i = 0; i < 12; i++) {
        particles[i].x = 20 + i * 25;
        particles[i].y = i * 7;
        particles[i].dx = (short)(settings.limits[i & 3] + i);
        particles[i].alive = (unsigned char)(i % 5 != 4);
        particles[i].colour = (unsigned char)i;
    }
    for (int t = 0; t < 40; t++) {
        step();
        if (t % 10 == 9) {
            put("tick ");
            put_dec(ticks);
            put(" bounces ");
            put_dec(bounces);
            put(" first ");
            put_dec(particles[0].x);
            put(",");
            put_dec(particles[0].y);
            put("\n");
        }
    }
    for (int i = 1; i < 3; i++) {
        *pool_marks[i] = (unsigned char)(*pool_marks[i - 1] + i);
    }
    after_pool += *watched[1];
    put("watched:");
    for (int i = 0; i < 5; i++) {
        put(" ");
        put_dec(*watched[i]);
    }
    put("\nname: ");
    put(settings.name);
    put("\ncrc: ");
    put_hex(crc(pool, sizeof pool, 0));
    put(" ");
    unsigned sum = crc(pool, 4096, 0);
    for (int i = 0; i < 12; i++) {
        sum = sum * 31 + ((unsigned)particles[i].x ^ (unsigned)particles[i].y << 8 ^ (unsigned)particles[i].dy << 16);
    }
    put_hex(sum);
    put("\n");
    return 0;
}
