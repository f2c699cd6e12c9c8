/* String tables: arrays of pointers to strings, read-only and writable, a
 * table of tables, strings of every length and escape, a sort of pointers
 * and a hash over all of them. Prints the sorted words and the hashes. */
#include "rt.h"

static const char *const months[12] = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December",
};

/* Not const-qualified, unlike the other tables, because sort rearranges it in place. */
static const char *animals[] = { "zebra", "ant", "moose", "cat", "yak", "bee", "owl", "a" };

/* The "" entries end the lists: the lengths loop stops at colours' empty string, and table_lengths
   leaves them out. */
static const char *const colours[] = { "red", "green", "blue", "" };
static const char *const sizes[] = { "S", "M", "L", "XL", "XXL", "" };
static const char *const *const tables[] = { months, colours, sizes };
static const int table_lengths[] = { 12, 3, 5 };

/* text_length and hash stop at the first NUL; the escaped high bytes are non-zero, so they count. */
static const char escapes[] = "tab\there, quote\" backslash\\ bell\a high\xe9\xff end\n";

static char buffer[64];

/* This is 32-bit FNV-1a: each byte is XORed in, then the result is multiplied by the FNV prime. */
static unsigned hash(const char *text)
{
    unsigned h = 2166136261u;
    while (*text != 0) {
        h = (h ^ (unsigned char)*text++) * 16777619u;
    }
    return h;
}

/* At the first differing byte, or at a's end, it returns the unsigned byte difference, so "a"
   sorts before "ant" since NUL is 0. */
static int compare(const char *a, const char *b)
{
    while (*a != 0 && *a == *b) {
        a++;
        b++;
    }
    return (unsigned char)*a - (unsigned char)*b;
}

/* Insertion sort: each word shifts larger ones right, giving "a ant bee cat moose owl yak zebra". */
static void sort(const char **words, int count)
{
    for (int i = 1; i < count; i++) {
        const char *word = words[i];
        int j = i - 1;
        while (j >= 0 && compare(words[j], word) > 0) {
            words[j + 1] = words[j];
            j--;
        }
        words[j + 1] = word;
    }
}

/* The result lives in the one static buffer, so each call overwrites the last; callers print
   before calling again, and the text must be under 64 bytes. */
static const char *reverse(const char *text)
{
    unsigned n = text_length(text);
    for (unsigned i = 0; i < n; i++) {
        buffer[i] = text[n - 1 - i];
    }
    buffer[n] = 0;
    return buffer;
}

int main(void)
{
    unsigned all = 0;

    sort(animals, 8);
    put("sorted:");
    for (int i = 0; i < 8; i++) {
        put(" ");
        put(animals[i]);
    }
    put("\nreversed:");
    /* This reverses January, April, July and October. */
    for (int i = 0; i < 12; i += 3) {
        put(" ");
        put(reverse(months[i]));
    }
    put("\ntables:");
    for (int t = 0; t < 3; t++) {
        unsigned h = 0;
        for (int i = 0; i < table_lengths[t]; i++) {
            h = h * 7 + hash(tables[t][i]);
        }
        put(" ");
        put_hex(h);
        all ^= h;
    }
    put("\nlengths:");
    for (int i = 0; colours[i][0] != 0; i++) {
        put(" ");
        put_dec((int)text_length(colours[i]));
    }
    put("\nescapes: ");
    put_hex(hash(escapes));
    put(" ");
    put_dec((int)text_length(escapes));
    put("\nall: ");
    /* After sorting, animals[0] is "a", whose reverse is itself. */
    put_hex(all ^ hash(reverse(animals[0])));
    put("\n");
    return 0;
}
