/* Recursion: Fibonacci, Ackermann, the towers of Hanoi, a quicksort over a
 * global array, a binary tree in a static pool of nodes walked in order,
 * and two functions calling each other. Prints each result. */
#include "rt.h"

struct node {
    int key;
    struct node *left, *right;
};

static struct node nodes[32];
static int used;
static int moves;
static int numbers[24] = { 31, 4, 15, 92, 65, 35, 89, 79, 32, 38, 46, 26,
                           43, 38, 32, 79, 50, 28, 84, 19, 71, 69, 39, 93 };

/* Doubly recursive: fib(16) prints 987. */
static int fib(int n)
{
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

/* Recursion nests deeply even for small inputs: ackermann(2, n) is 2n+3, so (2, 3) gives 9. */
static int ackermann(int m, int n)
{
    if (m == 0) {
        return n + 1;
    }
    if (n == 0) {
        return ackermann(m - 1, 1);
    }
    return ackermann(m - 1, ackermann(m, n - 1));
}

/* Every move increments moves, but only the first three are printed; hanoi(8, 1, 3, 2) prints "
   1>2 1>3 2>3" and makes 255 moves in all. */
static void hanoi(int n, int from, int to, int via)
{
    if (n == 0) {
        return;
    }
    hanoi(n - 1, from, via, to);
    if (++moves <= 3) {
        put(" ");
        put_dec(from);
        put(">");
        put_dec(to);
    }
    hanoi(n - 1, via, to, from);
}

static void quicksort(int *a, int low, int high)
{
    if (low >= high) {
        return;
    }
    /* Partitioning leaves j below i, so the two calls sort disjoint ranges, with equal elements
       possibly left between them. */
    int pivot = a[(low + high) / 2], i = low, j = high;
    while (i <= j) {
        while (a[i] < pivot) i++;
        while (a[j] > pivot) j--;
        if (i <= j) {
            int t = a[i];
            a[i++] = a[j];
            a[j--] = t;
        }
    }
    quicksort(a, low, j);
    quicksort(a, i, high);
}

/* Nodes come from the static pool in order of use, and a key already present is not inserted
   again. */
static struct node *insert(struct node *root, int key)
{
    if (root == 0) {
        struct node *n = &nodes[used++];
        n->key = key;
        return n;
    }
    if (key < root->key) {
        root->left = insert(root->left, key);
    } else if (key > root->key) {
        root->right = insert(root->right, key);
    }
    return root;
}

/* An empty child returns its parent's depth, so the result is the depth of the deepest node, with
   the root at 1. */
static int walk(const struct node *n, int depth)
{
    if (n == 0) {
        return depth - 1;
    }
    int left = walk(n->left, depth + 1);
    put(" ");
    put_dec(n->key);
    int right = walk(n->right, depth + 1);
    return left > right ? left : right;
}

static int is_odd(unsigned n);
/* The pair alternates down to zero, so 37 gives is_even 0 and is_odd 1, and the parity line prints
   1. */
static int is_even(unsigned n) { return n == 0 ? 1 : is_odd(n - 1); }
static int is_odd(unsigned n) { return n == 0 ? 0 : is_even(n - 1); }

int main(void)
{
    put("fib: ");
    put_dec(fib(16));
    put("\nackermann: ");
    put_dec(ackermann(2, 3));
    put("\nhanoi:");
    hanoi(8, 1, 3, 2);
    put(" moves ");
    put_dec(moves);
    quicksort(numbers, 0, 23);
    put("\nsorted:");
    for (int i = 0; i < 24; i += 4) {
        put(" ");
        put_dec(numbers[i]);
    }
    struct node *root = 0;
    for (int i = 0; i < 24; i++) {
        /* Since 7 and 24 share no factor, i*7 % 24 visits each index once; the duplicates 32, 38
           and 79 leave 21 nodes in use. */
        root = insert(root, numbers[(i * 7) % 24]);
    }
    put("\ntree:");
    int depth = walk(root, 1);
    put("\ndepth ");
    put_dec(depth);
    put(" nodes ");
    put_dec(used);
    put("\nparity: ");
    put_dec(is_even(37) * 10 + is_odd(37));
    put("\nchecksum: ");
    put_hex((unsigned)fib(18) * 2654435761u ^ (unsigned)ackermann(2, 5));
    put("\n");
    return 0;
}
