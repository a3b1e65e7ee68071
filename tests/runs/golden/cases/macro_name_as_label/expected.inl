INLINE(
$90
);
4 Errors occurred.
