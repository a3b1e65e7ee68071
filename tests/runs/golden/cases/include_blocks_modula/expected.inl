CODE (
0090H
,00F8H
);
9 Errors occurred.
