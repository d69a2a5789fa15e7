<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CensusChart</name>
    <message>
        <source>Census chart</source>
        <translation>勢力グラフ</translation>
    </message>
    <message>
        <source>generation</source>
        <translation>世代</translation>
    </message>
    <message>
        <source>pixels (census)</source>
        <translation>ピクセル数（勢力）</translation>
    </message>
    <message>
        <source>count in the generation shown</source>
        <translation>表示中の世代のピクセル数</translation>
    </message>
    <message>
        <source>no generations yet</source>
        <translation>まだ世代がありません</translation>
    </message>
</context>
<context>
    <name>RecordingChoice</name>
    <message>
        <source>Export a recording</source>
        <translation>録画を書き出す</translation>
    </message>
    <message>
        <source>Generations from frame to frame</source>
        <translation>コマとコマの間の世代数</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>倍率</translation>
    </message>
    <message>
        <source>%1 frames of %2 × %3 pixels</source>
        <translation>%1 コマ（%2 × %3 ピクセル）</translation>
    </message>
</context>
<context>
    <name>RecordingExport</name>
    <message>
        <source>another recording is being written; wait for it or cancel it</source>
        <translation>別の録画を書き出しています。終わるまで待つか、取り消してください</translation>
    </message>
    <message>
        <source>Exporting a recording</source>
        <translation>録画を書き出し中</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Writing %1: generation %2 of %3</source>
        <translation>%1 を書き出しています: 第 %2 世代 / 第 %3 世代</translation>
    </message>
    <message>
        <source>%1: the export was cancelled; no file was written</source>
        <translation>%1: 書き出しを取り消しました。ファイルは書かれていません</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>1 ms timer</source>
        <translation>1 ms タイマー</translation>
    </message>
    <message>
        <source>full speed</source>
        <translation>全速力</translation>
    </message>
    <message>
        <source>%1 generations a second</source>
        <translation>毎秒 %1 世代</translation>
    </message>
    <message>
        <source>Generation %1</source>
        <translation>第 %1 世代</translation>
    </message>
    <message>
        <source>running</source>
        <translation>実行中</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>停止中</translation>
    </message>
    <message>
        <source>Seed %1</source>
        <translation>シード %1</translation>
    </message>
    <message>
        <source>%1 later generations dropped</source>
        <translation>以後の %1 世代の記録を破棄</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Start / stop</source>
        <translation>開始／停止</translation>
    </message>
    <message>
        <source>Step one generation</source>
        <translation>1世代進める</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>保存...</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>開く...</translation>
    </message>
    <message>
        <source>Open a save&apos;s picture alone as a map...</source>
        <translation>画像だけを地図として開く...</translation>
    </message>
    <message>
        <source>Start over</source>
        <translation>最初からやり直す</translation>
    </message>
    <message>
        <source>Copy the map</source>
        <translation>地図をコピー</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>速度を上げる</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>速度を下げる</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>there is no map to save</source>
        <translation>保存する地図がありません</translation>
    </message>
    <message>
        <source>Its picture alone opens as a plain map with &quot;%1&quot; in the menu.</source>
        <translation>メニューの「%1」で画像だけを地図として開けます。</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation>PNG 画像 (*.png)</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Maps (*.bmp *.png *.BMP *.PNG)</source>
        <translation>地図 (*.bmp *.png *.BMP *.PNG)</translation>
    </message>
    <message>
        <source>there is no map to copy</source>
        <translation>コピーする地図がありません</translation>
    </message>
    <message>
        <source>Seed %1</source>
        <translation>シード %1</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Paint mode</source>
        <translation>ペイントモード</translation>
    </message>
    <message>
        <source>Smaller brush</source>
        <translation>ブラシを小さく</translation>
    </message>
    <message>
        <source>Larger brush</source>
        <translation>ブラシを大きく</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>やり直し</translation>
    </message>
    <message>
        <source>Whole map</source>
        <translation>地図全体を表示</translation>
    </message>
    <message>
        <source>Find the wanderer</source>
        <translation>放浪者を探す</translation>
    </message>
    <message>
        <source>Brush</source>
        <translation>ブラシ</translation>
    </message>
    <message>
        <source>Land</source>
        <translation>陸地</translation>
    </message>
    <message>
        <source>Sea</source>
        <translation>海</translation>
    </message>
    <message>
        <source>Mountain</source>
        <translation>山</translation>
    </message>
    <message>
        <source>Route</source>
        <translation>道</translation>
    </message>
    <message>
        <source>Wanderer</source>
        <translation>放浪者</translation>
    </message>
    <message>
        <source>Painting: %1, %2 px</source>
        <translation>ペイント: %1 (%2 px)</translation>
    </message>
    <message>
        <source>Painting: %1</source>
        <translation>ペイント: %1</translation>
    </message>
    <message>
        <source>One generation back</source>
        <translation>1世代戻る</translation>
    </message>
    <message>
        <source>One generation forward</source>
        <translation>1世代進む</translation>
    </message>
    <message>
        <source>100 generations back</source>
        <translation>100世代戻る</translation>
    </message>
    <message>
        <source>100 generations forward</source>
        <translation>100世代進む</translation>
    </message>
    <message>
        <source>Back to the first generation</source>
        <translation>最初の世代へ戻る</translation>
    </message>
    <message>
        <source>there is no map to export</source>
        <translation>書き出す地図がありません</translation>
    </message>
    <message>
        <source>Export a recording</source>
        <translation>録画を書き出す</translation>
    </message>
    <message>
        <source>GIF (*.gif)</source>
        <translation>GIF (*.gif)</translation>
    </message>
    <message>
        <source>Export a recording...</source>
        <translation>録画を書き出す...</translation>
    </message>
    <message>
        <source>%1; its picture and state are open without it.</source>
        <translation>%1。画像と状態は、履歴なしで開きました。</translation>
    </message>
    <message>
        <source>%1: its story began on the built-in world map of another build</source>
        <translation>%1: この履歴は、別のビルドの組み込み世界地図から始まっています</translation>
    </message>
    <message>
        <source>%1: its story cannot be told here: %2</source>
        <translation>%1: この履歴はここでは再現できません: %2</translation>
    </message>
    <message>
        <source>%1: its story does not lead to the save&apos;s own world: at generation %2 the world differs from the save&apos;s record of it</source>
        <translation>%1: この履歴はセーブの世界に至りません: 第 %2 世代の世界がセーブの記録と異なります</translation>
    </message>
    <message>
        <source>%1: its story does not lead to the save&apos;s own world: it ends at generation %2 on another picture or state</source>
        <translation>%1: この履歴はセーブの世界に至りません: 第 %2 世代で別の画像または状態に終わります</translation>
    </message>
    <message>
        <source>The story is dropped; the save&apos;s picture and state stay.</source>
        <translation>履歴は破棄しました。セーブの画像と状態はそのままです。</translation>
    </message>
    <message>
        <source>Rebuilding generation %1 from generation %2...</source>
        <translation>第 %2 世代から第 %1 世代を再構築しています...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Census chart</source>
        <translation>勢力グラフ</translation>
    </message>
</context>
</TS>
