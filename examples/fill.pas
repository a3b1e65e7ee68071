program FillDemo;
{ FillWord stores Value into Count words from Dest on, with REP STOSW.
  Its body is the INLINE statement that ZARVO makes from fill.src:
      zarvo fill.src Y P
  writes fill.INL beside the source; the compiler includes it below.
  FillWord is near (declared in the program, $F-), so after the
  compiler's PUSH BP / MOV BP,SP the parameters lie where fill.src
  reads them: Value at [BP+4], Count at [BP+6], @Dest at [BP+8]. }

procedure FillWord(var Dest; Count, Value: Word);
begin
  {$I fill.INL}
end;

var
  Line: array[1..80] of Word;
  I: Integer;
  Same: Boolean;

begin
  FillWord(Line, 80, $0720);        { 80 blanks, grey on black }
  Same := True;
  for I := 1 to 80 do
    if Line[I] <> $0720 then Same := False;
  WriteLn('All 80 words filled: ', Same);
  FillWord(Line, 0, 0);             { a count of 0 stores nothing }
  WriteLn('First word still ', Line[1]);
end.
