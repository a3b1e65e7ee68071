CODE (
0000H
,0001H
,0002H
,0004H
);
13 Errors occurred.
